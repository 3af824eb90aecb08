/*
 * Tests the installation probes. These cover the tables that map product versions to registry
 * keys, service generations, service names, ports and configuration block markers. They also cover
 * GetInstallDir over both registry layouts, GetDataDir and DequoteCommand, and finding the
 * database service executable through the service manager on NT or the RunServices key on the 9x
 * family. Each case builds a fresh workstation from registry text, ini text and files.
 */
#include "probes/installation.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/errors.h"
#include "probe_fixtures.h"

namespace rudoz {
namespace {

using testing::InstallKey;
using testing::kDataIniPath;
using testing::kInstallDir;
using testing::kServiceExe;
using testing::RegText;
using testing::ScopedWorkstation;
using testing::ServerInstallation;
using testing::ServiceKey;
using testing::WorkstationBuilder;

TEST(InstallationTables, VersionsAndGenerations) {
  // Version 8 and version 4 use versioned keys, while version 2 uses the older key with no version
  // number in it.
  EXPECT_EQ(ProductRegistryKey(pv8), "\\Software\\Norvex\\Ledgerwell\\19.0\\Pos");
  EXPECT_EQ(ProductRegistryKey(pv4), "\\Software\\Norvex\\Ledgerwell\\15.0\\Pos");
  EXPECT_EQ(ProductRegistryKey(pv2), "\\Software\\Norvex\\Ledgerwell Point of Sale");
  // Version 3 maps to generation 0, which names no service.
  EXPECT_EQ(DBServiceGeneration(pv3), 0);
  EXPECT_EQ(DBServiceGeneration(pv8), 5);
  EXPECT_EQ(GetDBServiceName(5), "KVPOSDBServiceV8");
  EXPECT_EQ(GetDBServiceName(1), "KVPOSDBServices");
  EXPECT_EQ(GetDBIniFileName(1), "KVDatabases.ini");
  EXPECT_EQ(GetDBIniFileName(5), "KVDBX.ini");
  // Generations 0 and 6 both give an empty name rather than raising.
  EXPECT_EQ(GetDBServiceName(0), "");
  EXPECT_EQ(GetDBServiceName(6), "");
  EXPECT_EQ(FindDBServiceGeneration(5)->WindowClass, std::string("KVPOSDBService v8 Application Class"));
  EXPECT_EQ(FindDBServiceGeneration(5)->ProductionPort, 46210);
  EXPECT_EQ(FindDBServiceGeneration(5)->PracticePort, 46211);
  EXPECT_EQ(DBBlockStartMarker(5), "<START VERSION 008 BLOCK>");
  // The marker numbers follow their own scheme: generation 2 ends with VERSION 005, and generation
  // 5 starts with VERSION 008.
  EXPECT_EQ(DBBlockEndMarker(2), "<END VERSION 005 BLOCK>");
  // Generation 1 uses a different marker form from the later ones.
  EXPECT_EQ(DBBlockStartMarker(1), "==========4");
  EXPECT_EQ(ProductVersionFromRegistryNumber(1), pv1);
  EXPECT_EQ(ProductVersionFromRegistryNumber(14), pv3);
  EXPECT_EQ(ProductVersionFromRegistryNumber(19), pv8);
  // Registry number 14 maps to pv3 and 19 to pv8, while 20 is unknown and gives no version.
  EXPECT_EQ(ProductVersionFromRegistryNumber(20), std::nullopt);
  // A version outside the table gives a "0.0" key instead of raising.
  EXPECT_EQ(ProductRegistryKey(static_cast<TProductVersion>(9)), "\\Software\\Norvex\\Ledgerwell\\0.0\\Pos");
}

struct InstallDirCase {
  const char* name;
  friend void PrintTo(const InstallDirCase& c, std::ostream* os) { *os << c.name; }
  std::string reg;
  std::string dir;  // created when not empty
  TProductVersion version;
  std::string expected;
};

class GetInstallDirTest : public ::testing::TestWithParam<InstallDirCase> {};

TEST_P(GetInstallDirTest, Answers) {
  const InstallDirCase& c = GetParam();
  WorkstationBuilder b;
  b.Reg(c.reg);
  // The directory's existence is part of the answer, so cases without one test a missing
  // directory.
  if (!c.dir.empty()) b.Dir(c.dir);
  ScopedWorkstation ws(b);
  EXPECT_EQ(GetInstallDir(c.version), c.expected);
}

// Leaves the subkey name and closing bracket open, for OldVersion to complete.
const std::string kOldKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvex\\Ledgerwell Point of Sale\\";
// OldVersion("2.0", "C:\\V2") gives a 2.0 subkey under the old key whose PATH value is "C:\\V2".
std::string OldVersion(const std::string& subkey, const std::string& dir) {
  return kOldKey + subkey + "]\n\"PATH\"=" + RegText(dir) + "\n";
}

// A found directory gets one trailing backslash, which is not doubled if one is already there. A
// number-typed value, a missing value, key or directory, or a different version's key all give "".
// Version 4 reads TARGET_PATH. Versions 1 to 3 choose among the numbered subkeys of the old key,
// and a PATH value that is not text, or an old key with no subkeys, gives "".
INSTANTIATE_TEST_SUITE_P(
    Cases, GetInstallDirTest,
    ::testing::Values(
        InstallDirCase{"Version8", InstallKey(RegText(kInstallDir)), kInstallDir, pv8, std::string(kInstallDir) + "\\"},
        InstallDirCase{"DelimiterNotDoubled", InstallKey(RegText("C:\\POS\\")), "C:\\POS", pv8, "C:\\POS\\"},
        // The trimmed text decides emptiness; the stored text is tested and returned.
        InstallDirCase{"TrailingBlanks", InstallKey(RegText("C:\\POS  ")), "C:\\POS", pv8, "C:\\POS  \\"},
        InstallDirCase{"OnlyBlanks", InstallKey(RegText("   ")), "C:\\POS", pv8, ""},
        InstallDirCase{"StoredAsNumber", InstallKey("dword:00000013"), "C:\\POS", pv8, ""},
        InstallDirCase{"DirectoryMissing", InstallKey(RegText("C:\\Gone")), "C:\\POS", pv8, ""},
        InstallDirCase{"ValueMissing", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvex\\Ledgerwell\\19.0\\Pos]\n\"X\"=\"y\"\n",
                       "C:\\POS", pv8, ""},
        InstallDirCase{"KeyMissing", "", "C:\\POS", pv8, ""},
        InstallDirCase{"OtherVersionOnly", InstallKey(RegText("C:\\POS")), "C:\\POS", pv7, ""},
        InstallDirCase{"Version4Key",
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvex\\Ledgerwell\\15.0\\Pos]\n\"TARGET_PATH\"=\"C:\\\\V4\"\n",
                       "C:\\V4", pv4, "C:\\V4\\"},
        InstallDirCase{"OldLayoutExactVersion",
                       OldVersion("1.0", "C:\\V1") + OldVersion("2.0", "C:\\V2") + OldVersion("3.0", "C:\\V3"),
                       "C:\\V2", pv2, "C:\\V2\\"},
        InstallDirCase{"OldLayoutVersion1", OldVersion("1.0", "C:\\V1") + OldVersion("2.0", "C:\\V2"), "C:\\V1", pv1,
                       "C:\\V1\\"},
        // Names that are no number, or a number above the version's, are dropped; the last of the
        // rest in case-insensitive order wins.
        InstallDirCase{"OldLayoutSkipsLargerAndNonNumbers",
                       OldVersion("2.0", "C:\\V2") + OldVersion("10.0", "C:\\V10") + OldVersion("Beta", "C:\\B"),
                       "C:\\V2", pv3, "C:\\V2\\"},
        InstallDirCase{"OldLayoutNothingLowEnough", OldVersion("3.0", "C:\\V3"), "C:\\V3", pv1, ""},
        InstallDirCase{"OldLayoutPathNotString", kOldKey + "3.0]\n\"PATH\"=hex:43,3a\n", "C:\\V3", pv3, ""},
        InstallDirCase{"OldLayoutNoSubkeys",
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvex\\Ledgerwell Point of Sale]\n"
                       "\"PATH\"=\"C:\\\\V3\"\n",
                       "C:\\V3", pv3, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// Versions 6 to 8 get a folder under the shared application data folder. Every earlier version
// gets "".
TEST(GetDataDir, OnlyVersionsSixToEight) {
  WorkstationBuilder b;
  ScopedWorkstation ws(b);
  const std::string appData = "C:\\Documents and Settings\\All Users\\Application Data\\";
  EXPECT_EQ(GetDataDir(pv8), appData + "Norvex\\Ledgerwell Point of Sale 8.0\\");
  EXPECT_EQ(GetDataDir(pv6), appData + "Norvex\\Ledgerwell Point of Sale 6.0\\");
  for (TProductVersion v : {pv1, pv2, pv3, pv4, pv5}) EXPECT_EQ(GetDataDir(v), "") << int(v);
}

TEST(GetDataDir, ShellWithoutTheFolderGivesARootedPath) {
  WorkstationBuilder b;
  // An empty CommonAppData leaves the product folder with only its leading backslash, so the path
  // starts at the root.
  b.Ini("[System]\nCommonAppData=\n");
  ScopedWorkstation ws(b);
  EXPECT_EQ(GetDataDir(pv8), "\\Norvex\\Ledgerwell Point of Sale 8.0\\");
}

TEST(DequoteCommand, Cases) {
  // A quoted command gives the text between the quotes, and the arguments after it are dropped.
  EXPECT_EQ(DequoteCommand("\"C:\\A B\\x.exe\" -service"), "C:\\A B\\x.exe");
  // Unquoted text is returned whole, arguments included.
  EXPECT_EQ(DequoteCommand("C:\\A\\x.exe -service"), "C:\\A\\x.exe -service");
  // A doubled quote inside the quotes stands for one quote character.
  EXPECT_EQ(DequoteCommand("\"C:\\a\"\"b.exe\" x"), "C:\\a\"b.exe");
  // With no closing quote, the rest of the text is taken.
  EXPECT_EQ(DequoteCommand("\"C:\\unterminated"), "C:\\unterminated");
  EXPECT_EQ(DequoteCommand(""), "");
  EXPECT_EQ(DequoteCommand("\""), "");
}

struct ServerCase {
  const char* name;
  friend void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }
  std::string ini;
  std::string reg;
  bool serviceExeExists;
  std::string expectedExe;  // GetDBServiceExePath(5)
};

class DatabaseServerTest : public ::testing::TestWithParam<ServerCase> {};

TEST_P(DatabaseServerTest, FindsTheServiceExecutable) {
  const ServerCase& c = GetParam();
  WorkstationBuilder b;
  // The install key and directory are always present, so only the service side differs between
  // cases.
  b.Ini(c.ini).Reg(InstallKey(RegText(kInstallDir))).Reg(c.reg).Dir(kInstallDir);
  if (c.serviceExeExists) b.File(kServiceExe);
  ScopedWorkstation ws(b);
  EXPECT_EQ(GetDBServiceExePath(5), c.expectedExe);
  // The server counts as installed exactly when an executable path was found.
  EXPECT_EQ(IsDatabaseServerInstalled(), !c.expectedExe.empty());
  // The configuration file's own existence is not tested.
  EXPECT_EQ(GetDBConfigFilePath(pv8), c.expectedExe.empty() ? "" : kDataIniPath);
}

const std::string kQuoted = "\"" + std::string(kServiceExe) + "\" -service";
// PlatformId 1 puts the workstation in the 9x family, where the RunServices key is read instead of
// the service manager.
const std::string kWin98 = "[System]\nPlatformId=1\nMajorVersion=4\nMinorVersion=10\nBuildNumber=67766222\n";
const std::string kRunServices = "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices]\n";

// In ServiceMissing the command is registered under the version 7 service name, so the version 8
// lookup finds nothing. In the RunServices cases only the value named after the version 8 service
// is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseServerTest,
    ::testing::Values(ServerCase{"QuotedWithArguments", "", ServiceKey(kQuoted), true, kServiceExe},
                      ServerCase{"UnquotedPlain", "", ServiceKey(kServiceExe), true, kServiceExe},
                      // An unquoted path followed by arguments names no file.
                      ServerCase{"UnquotedWithArguments", "", ServiceKey(std::string(kServiceExe) + " -service"), true,
                                 ""},
                      ServerCase{"ExecutableMissing", "", ServiceKey(kQuoted), false, ""},
                      ServerCase{"ServiceMissing", "", ServiceKey(kQuoted, "KVPOSDBServiceV7"), true, ""},
                      ServerCase{"Win98RunServices", kWin98,
                                 kRunServices + "\"KVPOSDBServiceV8\"=" + RegText(kQuoted) + "\n", true, kServiceExe},
                      // On the 9x family the service manager is not asked at all.
                      ServerCase{"Win98IgnoresServiceManager", kWin98, ServiceKey(kQuoted), true, ""},
                      ServerCase{"Win98OtherRunServicesValue", kWin98,
                                 kRunServices + "\"Other\"=" + RegText(kQuoted) + "\n", true, ""},
                      ServerCase{"NtIgnoresRunServices", "",
                                 kRunServices + "\"KVPOSDBServiceV8\"=" + RegText(kQuoted) + "\n", true, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DatabaseServer, ServiceDirectoryGenerationsKeepTheirConfigBesideTheExecutable) {
  WorkstationBuilder b;
  // The second argument of ServiceKey names the service. KVPOSDBServices is the generation 1 name.
  b.Reg(ServiceKey("\"C:\\KV4\\KVPOSDBSvc.exe\" /run", "KVPOSDBServices")).File("C:\\KV4\\KVPOSDBSvc.exe");
  ScopedWorkstation ws(b);
  // The quotes and the /run argument are removed to give the bare executable path.
  EXPECT_EQ(GetServiceBinaryPath("KVPOSDBServices"), "C:\\KV4\\KVPOSDBSvc.exe");
  // Version 4 reads the generation 1 service and puts KVDatabases.ini in the executable's
  // directory.
  EXPECT_EQ(GetDBConfigFilePath(pv4), "C:\\KV4\\KVDatabases.ini");
  EXPECT_EQ(GetDBConfigFilePath(pv3), "");  // versions 1 to 3 have no database service
  // Version 8 has no configuration path here, because only the generation 1 service is registered.
  EXPECT_EQ(GetDBConfigFilePath(pv8), "");
}

TEST(DatabaseServer, RunServicesValueOfAnotherTypeRaises) {
  WorkstationBuilder b;
  // The RunServices value is a dword rather than text.
  b.Ini(kWin98).Reg(kRunServices + "\"KVPOSDBServiceV8\"=dword:00000001\n");
  ScopedWorkstation ws(b);
  EXPECT_THROW(
      {
        try {
          GetRunServicesCommand();
        } catch (const platform::ERegistryException& e) {
          // The message names the value whose type was wrong.
          EXPECT_STREQ(e.what(), "Invalid data type for 'KVPOSDBServiceV8'");
          throw;
        }
      },
      platform::ERegistryException);
}

TEST(DatabaseServer, ServerInstallationFixture) {
  WorkstationBuilder b;
  // The ServerInstallation fixture must satisfy both probes that the other tests build up piece by
  // piece.
  ServerInstallation(b);
  ScopedWorkstation ws(b);
  EXPECT_EQ(GetInstallDir(pv8), std::string(kInstallDir) + "\\");
  EXPECT_TRUE(IsDatabaseServerInstalled());
}

}  // namespace
}  // namespace rudoz
