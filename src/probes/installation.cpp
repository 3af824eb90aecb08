/*
 * Maps product version codes to registry keys, version texts and database service generations, and
 * locates installation, data, service executable and configuration paths from the registry, the
 * service manager and the file system. The static tables are indexed by version code and by
 * generation minus one, and every lookup checks the range first, giving an empty or zero result
 * outside it. GetDBConfigFilePath chains these: version to generation, generation to service
 * executable (RunServices command on Windows 95/98/Me, service configuration elsewhere), then the
 * generation's config location.
 */
#include "probes/installation.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/ignore_case.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "platform/windows_path.h"
#include "probes/os_info.h"

namespace rudoz {

using namespace platform;

namespace {

// One row per version code: the registry version number, the version text and the database service
// generation, where 0 means none.
struct TVersionRow {
  int registryNumber;
  const char* text;
  int generation;
};

constexpr TVersionRow kVersions[kProductVersionCount] = {
    {1, "", 0}, {2, "", 0}, {3, "", 0}, {15, "4.0", 1}, {16, "5.0", 2}, {17, "6.0", 3}, {18, "7.0", 4}, {19, "8.0", 5},
};

bool IsValid(TProductVersion v) { return static_cast<int>(v) < kProductVersionCount; }
// Versions 1 to 3 share one product key with a subkey per version and store the directory under
// PATH instead of TARGET_PATH.
bool IsOldLayout(TProductVersion v) { return v <= pv3; }

constexpr const char* kOldProductKey = "\\Software\\Norvex\\Ledgerwell Point of Sale";
constexpr const char* kRunServicesKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices";
constexpr const char* kRunServicesValue = "KVPOSDBServiceV8";

constexpr DWORD kManagerAccess = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;
constexpr DWORD kServiceAccess = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS;

// The number a versions 1 to 3 subkey name starts with ("3.0" gives 3); a name that is not a
// number counts as larger than every allowed number.
long long SubkeyVersionNumber(const std::string& name) {
  constexpr long long kNotANumber = std::numeric_limits<long long>::max();
  std::string head = name.substr(0, name.find('.'));
  std::size_t i = 0;
  bool negative = false;
  // A leading sign is accepted, so "-1.0" gives -1, which passes any limit.
  if (i < head.size() && (head[i] == '+' || head[i] == '-')) negative = head[i++] == '-';
  if (i == head.size()) return kNotANumber;
  long long n = 0;
  for (; i < head.size(); ++i) {
    if (head[i] < '0' || head[i] > '9') return kNotANumber;
    n = n * 10 + (head[i] - '0');
    // The bound stops overflow on long digit strings; a value past the int range counts as not a
    // number, so it never passes the limit test in InstallDirKey.
    if (n > std::numeric_limits<int>::max()) return kNotANumber;
  }
  return negative ? -n : n;
}

// The key that holds the installation directory of a version, or empty.
std::string InstallDirKey(IRegistry& reg, TProductVersion version) {
  const std::string productKey = ProductRegistryKey(version);
  if (!reg.KeyExists(RootKey::LocalMachine, productKey)) return {};
  std::unique_ptr<IRegistryKey> key;
  if (reg.OpenKey(RootKey::LocalMachine, productKey, KEY_READ, key) != ERROR_SUCCESS) return {};
  // Versions 4 to 8 keep the directory values in the product key itself.
  if (!IsOldLayout(version)) return productKey;

  std::vector<std::string> names = key->SubKeyNames();
  // Names are sorted case-insensitively and walked from the last, taking the first whose leading
  // number does not exceed the version's registry number; for version 2 with subkeys "1.0", "2.0",
  // "3.0", "3.0" is skipped and "2.0" returned.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return FoldCase(a) < FoldCase(b); });
  const long long limit = RegistryVersionNumber(version);
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    if (SubkeyVersionNumber(*it) <= limit) return productKey + "\\" + *it;
  return {};
}

}  // namespace

const std::array<TDBServiceGenerationInfo, 5> DBServiceGenerations = {{
    {1, "KVPOSDBServices", "KVPOSDBService Application Class", "KVDatabases.ini", clServiceDir, pv4, 46101, 46102,
     "==========%d", "==========%d", 4, "KVPR ", "KVPP "},
    {2, "KVPOSDBExtServices", "KVPOSDBExtService Application Class", "KVDBX.ini", clServiceDir, pv5, 46201, 46202,
     "<START VERSION %.3d BLOCK>", "<END VERSION %.3d BLOCK>", 5, "KVPR2", "KVPP2"},
    {3, "KVPOSDBServiceV6", "KVPOSDBService v6 Application Class", "KVDBX.ini", clDataDirIni, pv6, 46203, 46204,
     "<START VERSION %.3d BLOCK>", "<END VERSION %.3d BLOCK>", 6, "KVPR3", "KVPP3"},
    {4, "KVPOSDBServiceV7", "KVPOSDBService v7 Application Class", "KVDBX.ini", clDataDirIni, pv7, 46207, 46208,
     "<START VERSION %.3d BLOCK>", "<END VERSION %.3d BLOCK>", 7, "KVPR4", "KVPP4"},
    {5, "KVPOSDBServiceV8", "KVPOSDBService v8 Application Class", "KVDBX.ini", clDataDirIni, pv8, 46210, 46211,
     "<START VERSION %.3d BLOCK>", "<END VERSION %.3d BLOCK>", 8, "KVPR5", "KVPP5"},
}};

int RegistryVersionNumber(TProductVersion version) { return IsValid(version) ? kVersions[version].registryNumber : 0; }

const char* ProductVersionText(TProductVersion version) { return IsValid(version) ? kVersions[version].text : ""; }

int DBServiceGeneration(TProductVersion version) { return IsValid(version) ? kVersions[version].generation : 0; }

std::optional<TProductVersion> ProductVersionFromRegistryNumber(int number) {
  if (number == 1) return pv1;
  if (number == 2) return pv2;
  if (number >= 3 && number <= 14) return pv3;
  // 15 maps to pv4 and each following number to the next code, so 19 gives pv8.
  if (number >= 15 && number <= 19) return static_cast<TProductVersion>(pv4 + (number - 15));
  return std::nullopt;
}

const TDBServiceGenerationInfo* FindDBServiceGeneration(int generation) {
  if (generation < 1 || generation > static_cast<int>(DBServiceGenerations.size())) return nullptr;
  return &DBServiceGenerations[static_cast<std::size_t>(generation - 1)];
}

namespace {
std::string FormatMarker(const char* format, int block) {
  char buf[64];
  // The format comes from the generation table and takes one integer: generation 5 formats block 8
  // as "<START VERSION 008 BLOCK>".
  std::snprintf(buf, sizeof buf, format, block);
  return buf;
}
}  // namespace

std::string DBBlockStartMarker(int generation) {
  const TDBServiceGenerationInfo* g = FindDBServiceGeneration(generation);
  return g ? FormatMarker(g->BlockStartFormat, g->BlockNumber) : std::string();
}

std::string DBBlockEndMarker(int generation) {
  const TDBServiceGenerationInfo* g = FindDBServiceGeneration(generation);
  return g ? FormatMarker(g->BlockEndFormat, g->BlockNumber) : std::string();
}

std::string GetDBServiceName(int generation) {
  const TDBServiceGenerationInfo* g = FindDBServiceGeneration(generation);
  return g ? g->ServiceName : "";
}

std::string GetDBIniFileName(int generation) {
  const TDBServiceGenerationInfo* g = FindDBServiceGeneration(generation);
  return g ? g->ConfigFileName : "";
}

std::string ProductRegistryKey(TProductVersion version) {
  // Versions 1 to 3 share one fixed key; the others put the registry number in the path, so
  // version 8 (number 19) gives a key ending in "\19.0\Pos".
  if (IsOldLayout(version)) return kOldProductKey;
  char buf[64];
  std::snprintf(buf, sizeof buf, "\\Software\\Norvex\\Ledgerwell\\%d.0\\Pos", RegistryVersionNumber(version));
  return buf;
}

std::string GetInstallDir(TProductVersion version) {
  if (!IsValid(version)) return {};
  IRegistry& reg = Registry();
  const std::string keyPath = InstallDirKey(reg, version);
  if (keyPath.empty()) return {};

  std::string value;
  try {
    std::unique_ptr<IRegistryKey> key;
    if (reg.OpenKey(RootKey::LocalMachine, keyPath, KEY_READ, key) != ERROR_SUCCESS) return {};
    value = ReadRegString(*key, IsOldLayout(version) ? "PATH" : "TARGET_PATH");
  } catch (const ERegistryException&) {
    return {};  // a value that is no string means no installation; nothing is reported
  }
  // The trimmed text decides emptiness; the text as stored is what names the directory.
  if (Trim(value).empty() || !Files().DirectoryExists(value)) return {};
  // The trailing delimiter lets callers append file names directly.
  return IncludeTrailingDelimiter(value);
}

std::string GetDataDir(TProductVersion version) {
  if (version != pv6 && version != pv7 && version != pv8) return {};
  std::string folder;
  // A failed folder lookup does not fail the call; the path is built on an empty folder instead.
  if (!Shell().GetSpecialFolderPath(CSIDL_COMMON_APPDATA, folder)) folder.clear();
  return IncludeTrailingDelimiter(folder) + "Norvex\\Ledgerwell Point of Sale " + ProductVersionText(version) + "\\";
}

std::string DequoteCommand(std::string_view command) {
  if (command.empty() || command.front() != '"') return std::string(command);
  std::string out;
  for (std::size_t i = 1; i < command.size(); ++i) {
    if (command[i] == '"') {
      // A doubled quote yields one quote and skips its partner; a lone quote ends the path and
      // drops what follows, so "\"C:\a b\s.exe\" -x" gives C:\a b\s.exe; with no closing quote the
      // rest of the text is kept.
      if (i + 1 < command.size() && command[i + 1] == '"') {
        out += '"';
        ++i;
        continue;
      }
      break;
    }
    out += command[i];
  }
  return out;
}

std::string GetServiceBinaryPath(std::string_view serviceName) {
  LONG error = ERROR_SUCCESS;
  std::unique_ptr<IServiceControlManager> manager = Services().OpenSCManager(kManagerAccess, error);
  if (!manager) return {};
  std::unique_ptr<IService> service = manager->OpenService(serviceName, kServiceAccess, error);
  if (!service) return {};
  std::string path;
  // The configuration size is queried first, and zero counts as failure; the read is then given
  // that size plus 16.
  DWORD size = service->QueryConfigSize();
  if (size == 0) return {};
  if (!service->QueryConfigBinaryPath(size + 16, path)) path.clear();
  return DequoteCommand(path);
}

std::string GetRunServicesCommand() {
  std::unique_ptr<IRegistryKey> key;
  if (Registry().OpenKey(RootKey::LocalMachine, kRunServicesKey, KEY_READ, key) != ERROR_SUCCESS) return {};
  if (!key->ValueExists(kRunServicesValue)) return {};
  return DequoteCommand(ReadRegString(*key, kRunServicesValue));
}

std::string GetDBServiceExePath(int generation) {
  if (!FindDBServiceGeneration(generation)) return {};
  // Windows 95/98/Me have no service manager, so there the path comes from the RunServices
  // registry command.
  std::string path = IsWin9xFamily() ? GetRunServicesCommand() : GetServiceBinaryPath(GetDBServiceName(generation));
  if (path.empty() || !Files().FileExists(path)) return {};
  return path;
}

std::string GetDBConfigFilePath(TProductVersion version) {
  // Versions 1 to 3 have generation 0, which finds no row, so they get an empty path.
  const TDBServiceGenerationInfo* g = FindDBServiceGeneration(DBServiceGeneration(version));
  if (!g) return {};
  const std::string exe = GetDBServiceExePath(g->Generation);
  if (exe.empty() || !Files().FileExists(exe)) return {};
  if (g->ConfigLocation == clServiceDir) {
    // The directory is the executable path up to its last backslash, slash or colon; without one
    // an empty directory is used.
    std::size_t slash = exe.find_last_of("\\/:");
    std::string dir = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    return IncludeTrailingDelimiter(dir) + g->ConfigFileName;
  }
  return GetDataDir(version) + "Ini\\" + g->ConfigFileName;
}

// Only version 8 is checked; its generation is 5.
bool IsDatabaseServerInstalled() { return !GetDBConfigFilePath(pv8).empty(); }

}  // namespace rudoz
