#pragma once
// Where the product is installed, where its shared data lives, and where the database service
// of a version and its configuration file are. The product keeps no list of its installations,
// so everything is found the way the product itself finds it: from its installer's registry
// values and from the Windows service configuration. Nothing is cached: a second verification
// pass sees changes made in between.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rudoz {

// Product version codes: 0 to 7 for product versions 1 to 8.
enum TProductVersion : std::uint8_t { pv1 = 0, pv2, pv3, pv4, pv5, pv6, pv7, pv8 };
inline constexpr int kProductVersionCount = 8;

// The number in the product's registry key ("\Software\Norvex\Ledgerwell\19.0\Pos" for version
// 8); 1, 2, 3 for versions 1 to 3; 0 for a code outside 0 to 7.
int RegistryVersionNumber(TProductVersion version);
// "4.0" to "8.0" for versions 4 to 8; empty for the others.
const char* ProductVersionText(TProductVersion version);
// Database service generation of a version: 1 to 5 for versions 4 to 8, 0 (none) otherwise.
int DBServiceGeneration(TProductVersion version);
// The reverse map from the number in a registry subkey name: 1 -> code 0, 2 -> code 1, 3 to 14
// -> code 2, 15 to 19 -> codes 3 to 7; nothing for other numbers.
std::optional<TProductVersion> ProductVersionFromRegistryNumber(int number);

// Where a generation's database configuration file lies.
enum TDBConfigLocation : std::uint8_t {
  clServiceDir,  // the directory of the service executable
  clDataDirIni,  // "Ini\" under the data directory of the generation's product version
};

// One database service generation. Ports are the defaults a configuration file may override;
// the block markers are formatted with the block number to find the generation's block in a
// configuration file shared by several versions.
struct TDBServiceGenerationInfo {
  int Generation;
  const char* ServiceName;
  const char* WindowClass;
  const char* ConfigFileName;
  TDBConfigLocation ConfigLocation;
  TProductVersion Version;  // the product version this generation belongs to
  int ProductionPort;
  int PracticePort;
  const char* BlockStartFormat;  // printf format taking the block number
  const char* BlockEndFormat;
  int BlockNumber;
  const char* ProductionPrefix;  // database server name prefix for production data (5 characters)
  const char* PracticePrefix;    // and for practice data
};

// Generations 1 to 5, in order (index = generation - 1).
extern const std::array<TDBServiceGenerationInfo, 5> DBServiceGenerations;
// The row of a generation, or nullptr outside 1 to 5.
const TDBServiceGenerationInfo* FindDBServiceGeneration(int generation);
// The formatted block markers of a generation ("<START VERSION 008 BLOCK>"); empty outside 1 to 5.
std::string DBBlockStartMarker(int generation);
std::string DBBlockEndMarker(int generation);

// Service name and configuration file name of a generation; empty outside 1 to 5.
std::string GetDBServiceName(int generation);
std::string GetDBIniFileName(int generation);

// "\Software\Norvex\Ledgerwell Point of Sale" for versions 1 to 3 (one key with a subkey per
// version), "\Software\Norvex\Ledgerwell\%d.0\Pos" with the registry version number otherwise.
std::string ProductRegistryKey(TProductVersion version);

// The installation directory with a trailing path delimiter, or empty. Registry errors are
// swallowed: a value that is no string means no installation.
std::string GetInstallDir(TProductVersion version);
// The data directory of versions 6 to 8 (common application data, "Norvex\Ledgerwell Point of
// Sale ", the version text, a delimiter); empty for every other version.
std::string GetDataDir(TProductVersion version);

// A service command line without its quotes: text that begins with a double quote becomes the
// text up to the next lone quote (a doubled quote stands for one); other text is unchanged,
// arguments included.
std::string DequoteCommand(std::string_view command);

// The service's executable path from the service manager, dequoted, or empty.
std::string GetServiceBinaryPath(std::string_view serviceName);
// The dequoted "KVPOSDBServiceV8" command of the RunServices key (Windows 95/98/Me), or empty.
// A value of a type other than a string raises ERegistryException.
std::string GetRunServicesCommand();
// The generation's database service executable, or empty when no such file exists.
std::string GetDBServiceExePath(int generation);
// The full path of the version's database configuration file (versions 4 to 8), or empty when
// the version's database service executable does not exist. The file itself may be missing.
std::string GetDBConfigFilePath(TProductVersion version);
// True when the version 8 database service executable exists.
bool IsDatabaseServerInstalled();

}  // namespace rudoz
