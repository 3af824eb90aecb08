/*
 * Opens a workstation folder, checks registry.reg and workstation.ini, builds the platform
 * services on it, and maps Windows paths onto its drive folders. Open accepts each file only as a
 * regular file inside the folder and validates the ini facts, so a bad value fails at start-up. It
 * then creates every service with a reference to the finished Workstation. Normalize turns a
 * Windows path into an absolute drive-letter form; Resolve walks that form one name at a time,
 * case-insensitively, and refuses any result that lies outside the folder after links. The
 * database engine is started at most once per plan, under a mutex.
 */
#include "platform/workstation/workstation.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/workstation/service_process.h"
#include "platform/workstation/workstation_impl.h"

namespace rudoz::platform {

// The services are created only after the folder's files are loaded and are destroyed with the
// Workstation.
struct Workstation::Services_ {
  std::unique_ptr<IRegistry> registry;
  std::unique_ptr<IServices> services;
  std::unique_ptr<IWindowList> windows;
  std::unique_ptr<ISockets> sockets;
  std::unique_ptr<ICom> com;
  std::unique_ptr<IShell> shell;
  std::unique_ptr<ISystemInfo> system;
  std::unique_ptr<IFileSystem> files;
  std::unique_ptr<IModules> modules;
};

namespace {

// stat follows links, so a link to a directory counts as a directory.
bool IsDir(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
// Whether the file a host path leads to (links followed) lies inside the folder.
bool InsideFolder(const std::string& folder, const std::string& path) {
  // realpath resolves links, "." and "..", so a link leading outside is caught. If either call
  // fails, for example because the path is missing, the answer is false.
  char* realFolder = ::realpath(folder.c_str(), nullptr);
  char* realPath = ::realpath(path.c_str(), nullptr);
  bool inside = false;
  if (realFolder && realPath) {
    const std::string_view f(realFolder), p(realPath);
    // The folder must be a whole-component prefix: a folder /w holds /w/a but not /wx, and the
    // folder "/" holds every path.
    inside = p == f || (p.size() > f.size() && p.substr(0, f.size()) == f && (f == "/" || p[f.size()] == '/'));
  }
  std::free(realFolder);
  std::free(realPath);
  return inside;
}

bool Exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// The entry of dir whose name equals name ignoring case; exact matches win.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& name) {
  // The exact name is tried first with a single stat; otherwise the first case-insensitive match
  // in readdir order is taken, so "c" finds a folder named "C".
  if (Exists(dir + "/" + name)) return name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (EqualsIgnoreCase(n, name)) {
      found = n;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// The facts must be what the contract allows: a value that is not is a start-up error naming
// the line, never a silent default.
void ValidateFacts(const IniFile& ini, const std::string& file) {
  // Builds the message "file, line N: [section] key what" from the key's line in the ini and
  // throws it.
  auto fail = [&](std::string_view section, std::string_view key, const std::string& what) {
    throw WorkstationError(file + ", line " + std::to_string(ini.LineOf(section, key)) + ": [" + std::string(section) +
                           "] " + std::string(key) + " " + what);
  };
  auto number = [&](std::string_view section, std::string_view key) {
    // Each check applies only to keys that are present; missing keys are left to the defaults read
    // elsewhere.
    if (!ini.HasKey(section, key)) return;
    const std::string v = ini.Get(section, key);
    if (!ParseFactNumber(v)) fail(section, key, "must be a decimal number from 0 to 4294967295, not '" + v + "'");
  };
  auto oneOf = [&](std::string_view section, std::string_view key, std::initializer_list<std::string_view> allowed) {
    if (!ini.HasKey(section, key)) return;
    const std::string v = ini.Get(section, key);
    for (std::string_view a : allowed)
      if (EqualsIgnoreCase(v, a)) return;
    std::string list;
    for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    fail(section, key, "must be one of " + list + ", not '" + v + "'");
  };
  auto windowsPath = [&](std::string_view section, std::string_view key, bool mayBeEmpty) {
    if (!ini.HasKey(section, key)) return;
    const std::string v = ini.Get(section, key);
    if (v.empty() && mayBeEmpty) return;
    // Only the form "X:\..." counts as absolute, so "C:", "C:folder" and "\\server" all fail.
    const bool absolute =
        v.size() >= 3 && std::isalpha(static_cast<unsigned char>(v[0])) && v[1] == ':' && v[2] == '\\';
    if (!absolute) fail(section, key, "must be an absolute path such as C:\\Folder, not '" + v + "'");
  };
  for (const char* key : {"PlatformId", "MajorVersion", "MinorVersion", "BuildNumber"}) number("System", key);
  windowsPath("System", "ProgramDir", false);
  windowsPath("System", "CommonAppData", true);
  oneOf("User", "Administrator", {"0", "1"});
  oneOf("User", "ElevationConsent", {"0", "1"});
  // Every key of [Services] is a service name, and its value must be one of these states.
  for (const auto& [service, state] : ini.Section("Services"))
    oneOf("Services", service,
          {"stopped", "start pending", "stop pending", "running", "continue pending", "pause pending", "paused"});
  oneOf("Network", "Sockets", {"working", "broken"});
  oneOf("Network", "Internet", {"0", "1"});
  if (ini.HasKey("System", "MessageFont")) {
    // "face,points": a face name and a size from 1 to 72 points.
    const std::string v = ini.Get("System", "MessageFont");
    // The split is at the last comma, so a face name may itself contain commas; "Tahoma, 8" gives
    // points "8".
    const std::size_t comma = v.rfind(',');
    std::string points = comma == std::string::npos ? "" : v.substr(comma + 1);
    while (!points.empty() && points.front() == ' ') points.erase(points.begin());
    while (!points.empty() && points.back() == ' ') points.pop_back();
    // Allowing at most two digits keeps stoi in range before the 1 to 72 test: "0", "99" and a
    // comma at position 0 (no face) all fail.
    const bool ok = comma != std::string::npos && comma > 0 && !points.empty() && points.size() <= 2 &&
                    std::all_of(points.begin(), points.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                    std::stoi(points) >= 1 && std::stoi(points) <= 72;
    if (!ok) fail("System", "MessageFont", "must be a face and a size in points such as Tahoma,8, not '" + v + "'");
  }
  oneOf("WindowsFirewall", "Manager", {"available", "missing"});
  oneOf("WindowsFirewall", "CurrentProfile", {"standard", "domain"});
  oneOf("WindowsFirewall", "SharingInstalled", {"0", "1"});
  number("FirewallAdministrator", "Mode");
}

// The file the folder must hold as a regular file (a link to one inside the folder counts); a
// folder, a FIFO, a device or a link that leads nowhere or out of the folder under its name is a
// start-up error. False when nothing is there.
bool RequireRegularFile(const std::string& folder, const std::string& path) {
  struct stat st {};
  // lstat comes first, so a dangling link counts as present and then fails stat as not a regular
  // file, instead of reading as absent.
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw WorkstationError(path + ": not a regular file");
  if (!InsideFolder(folder, path)) throw WorkstationError(path + ": leads out of the workstation folder");
  return true;
}

}  // namespace

std::optional<std::uint32_t> ParseFactNumber(std::string_view text) {
  const std::optional<std::int64_t> n = ParseDecimal(text);
  // The range is checked on the 64-bit result, so "4294967296" and "-1" both give nullopt.
  if (!n || *n < 0 || *n > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

std::uint32_t FactNumber(const IniFile& ini, std::string_view section, std::string_view key, std::uint32_t def) {
  // A present but invalid value also falls back to def, although ValidateFacts rejects such values
  // for the keys it checks.
  return ParseFactNumber(ini.Get(section, key)).value_or(def);
}

std::unique_ptr<Workstation> Workstation::Open(const std::string& folder) {
  if (!IsDir(folder)) throw WorkstationError("Workstation folder " + folder + " does not exist");
  std::unique_ptr<Workstation> ws(new Workstation());
  ws->folder_ = folder;
  while (ws->folder_.size() > 1 && ws->folder_.back() == '/') ws->folder_.pop_back();
  const std::string reg = ws->folder_ + "/registry.reg";
  // registry.reg is required, while workstation.ini is optional; without it ini_ stays empty and
  // every fact takes its default.
  if (!RequireRegularFile(ws->folder_, reg)) throw WorkstationError(reg + ": the workstation has no registry.reg");
  ws->registry_ = RegistryFile::Load(reg, reg);
  const std::string ini = ws->folder_ + "/workstation.ini";
  if (RequireRegularFile(ws->folder_, ini)) {
    ws->ini_ = IniFile::Load(ini, ini);
    ValidateFacts(ws->ini_, ini);
  }

  // Each maker gets a Workstation whose folder, registry and ini are already in place.
  auto s = std::make_unique<Services_>();
  Workstation& w = *ws;
  s->registry = detail::MakeRegistry(w);
  s->services = detail::MakeServices(w);
  s->windows = detail::MakeWindowList(w);
  s->sockets = detail::MakeSockets(w);
  s->com = detail::MakeCom(w);
  s->shell = detail::MakeShell(w);
  s->system = detail::MakeSystemInfo(w);
  s->files = detail::MakeFileSystem(w);
  s->modules = detail::MakeModules(w);
  ws->services_ = std::move(s);
  return ws;
}

std::string Workstation::DefaultFolder(const std::string& programDir) {
  if (const char* env = std::getenv("RUDOZ_WORKSTATION"); env && *env) return env;
  return programDir + "/workstations/server";
}

Workstation::~Workstation() {
  // The engine is ended first, since the ServiceProcess destructor stops it, and the silent
  // listeners are closed after it.
  service_.reset();
  for (int fd : silentListeners_) ::close(fd);
}

void Workstation::SetDatabaseServicePlan(DatabaseServicePlan plan) {
  std::lock_guard lock(serviceMutex_);
  servicePlan_ = std::move(plan);
  // A new plan clears serviceAsked_, so the next EnsureDatabaseService tries again; an engine that
  // is already running is kept until a successful start replaces it.
  serviceAsked_ = false;
}

bool Workstation::EnsureDatabaseService() {
  std::lock_guard lock(serviceMutex_);
  // Only the first call for a plan tries to start; later calls, and calls without a plan, report
  // whether an engine is running.
  if (serviceAsked_ || !servicePlan_) return service_ != nullptr;
  serviceAsked_ = true;
  // Any failure below returns with service_ unchanged and serviceAsked_ still true, so the same
  // plan is not tried again.
  const std::optional<DatabaseServiceEngine> engine = servicePlan_();
  if (!engine) return false;
  // The engine's program is a Windows path, resolved to a host file inside the folder.
  const std::optional<std::string> program = Resolve(engine->program);
  if (!program) return false;
  auto process = std::make_unique<ServiceProcess>();
  // An engine opens its databases and listeners within a moment; a slow machine gets 20 seconds.
  if (!process->Start(*program, engine->arguments, folder_, std::chrono::seconds(20))) return false;
  service_ = std::move(process);
  return true;
}

long Workstation::DatabaseServicePid() const {
  std::lock_guard lock(serviceMutex_);
  return service_ ? static_cast<long>(service_->pid()) : -1;
}

void Workstation::KeepSilentHosts() {
  // Each [Hosts] value marked silent gets a listener on its address at kDatabasePort. An invalid
  // address, or a socket, bind or listen failure, just skips that host.
  for (const auto& [host, value] : ini_.Section("Hosts")) {
    const HostValue v = ParseHostValue(value);
    if (!v.silent) continue;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kDatabasePort);
    if (::inet_pton(AF_INET, v.address.c_str(), &sa.sin_addr) != 1) continue;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    // SO_REUSEADDR lets the bind succeed while earlier connections on the port are still in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Never accepted: the system completes the handshakes, and nothing is ever read or answered.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 128) != 0) {
      ::close(fd);
      continue;
    }
    // The descriptor stays open until the destructor closes it.
    silentListeners_.push_back(fd);
  }
}

IRegistry& Workstation::Registry() { return *services_->registry; }
IServices& Workstation::Services() { return *services_->services; }
IWindowList& Workstation::Windows() { return *services_->windows; }
ISockets& Workstation::Sockets() { return *services_->sockets; }
ICom& Workstation::Com() { return *services_->com; }
IShell& Workstation::Shell() { return *services_->shell; }
ISystemInfo& Workstation::System() { return *services_->system; }
IFileSystem& Workstation::Files() { return *services_->files; }
IModules& Workstation::Modules() { return *services_->modules; }

bool Workstation::SaveRegistry() { return registry_.Save(folder_ + "/registry.reg"); }

// A missing key counts as administrator; only the value "0" says no.
bool Workstation::IsAdministrator() const { return ini_.Get("User", "Administrator", "1") != "0"; }

std::string Workstation::Normalize(std::string_view windowsPath) const {
  std::string p(windowsPath);
  for (char& c : p)
    if (c == '/') c = '\\';
  if (p.rfind("\\\\", 0) == 0) return {};  // UNC: names nothing here
  const std::string programDir = ProgramDirFact();
  // Only a letter followed by ':' is absolute. A path starting with '\' takes the drive of
  // ProgramDir, and any other path is joined to ProgramDir, so "data\a.txt" becomes ProgramDir +
  // "\data\a.txt".
  bool absolute = p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
  if (!absolute) {
    if (!p.empty() && p[0] == '\\')
      p = programDir.substr(0, 2) + p;  // root of the current drive
    else
      p = programDir + "\\" + p;
  }
  // The drive letter is uppercased, and the names are read from index 2, just past "X:".
  std::string drive(1, static_cast<char>(std::toupper(static_cast<unsigned char>(p[0]))));
  std::vector<std::string> parts;
  std::size_t start = 2;
  // The <= bound runs once more for the last name; empty names from doubled or trailing separators
  // are skipped below.
  while (start <= p.size()) {
    std::size_t bs = p.find('\\', start);
    std::string part = p.substr(start, bs == std::string::npos ? std::string::npos : bs - start);
    start = bs == std::string::npos ? p.size() + 1 : bs + 1;
    // The last name loses all trailing dots and blanks ("a. ." becomes "a"). Any other name loses
    // one dot when the character before it is not also a dot ("dir." becomes "dir", while "dir.."
    // stays).
    if (part != "." && part != "..") {
      if (bs == std::string::npos) {
        // Windows drops the trailing dots and blanks of a path that does not end in a delimiter.
        while (!part.empty() && (part.back() == ' ' || part.back() == '.')) part.pop_back();
      } else if (part.size() >= 2 && part.back() == '.' && part[part.size() - 2] != '.') {
        // Of any other name it drops a single trailing dot, and keeps the blanks.
        part.pop_back();
      }
    }
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // ".." above the drive root stays at the root
      continue;
    }
    parts.push_back(part);
  }
  std::string out = drive + ":";
  for (const std::string& part : parts) out += "\\" + part;
  // A path that resolves to nothing but the drive ends in a backslash, as in "C:\".
  if (parts.empty()) out += "\\";
  return out;
}

std::optional<std::string> Workstation::Resolve(std::string_view windowsPath) const {
  std::string norm = Normalize(windowsPath);
  if (norm.empty()) return std::nullopt;
  // The drive letter names a folder directly inside the workstation folder, matched
  // case-insensitively, so "C:" maps to a folder "C" or "c".
  auto drive = FindEntry(folder_, norm.substr(0, 1));
  if (!drive || !IsDir(folder_ + "/" + *drive)) return std::nullopt;
  std::string host = folder_ + "/" + *drive;
  // Index 3 skips "X:\"; each name is then matched case-insensitively against the host folder it
  // should be in.
  std::size_t start = 3;
  while (start < norm.size()) {
    std::size_t bs = norm.find('\\', start);
    std::string part = norm.substr(start, bs == std::string::npos ? std::string::npos : bs - start);
    start = bs == std::string::npos ? norm.size() : bs + 1;
    // A '/' or NUL inside a name would change how the host path reads, so such a name resolves to
    // nothing.
    if (part.find('/') != std::string::npos || part.find('\0') != std::string::npos) return std::nullopt;
    auto entry = FindEntry(host, part);
    if (!entry) return std::nullopt;
    host += "/" + *entry;
  }
  // No path leaves the folder, also not through a link inside it.
  if (!InsideFolder(folder_, host)) return std::nullopt;
  return host;
}

std::string Workstation::ProgramDirFact() const {
  // Without the key, this fixed default is used.
  return ini_.Get("System", "ProgramDir", "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0");
}

bool Workstation::IsLocked(std::string_view windowsPath) const {
  // The normalized, case-folded path is compared with each [Locks] value normalized the same way,
  // and the key names are not used. A UNC path normalizes to empty and is never locked.
  std::string norm = FoldCase(Normalize(windowsPath));
  if (norm.empty()) return false;
  for (const auto& [key, value] : ini_.Section("Locks"))
    if (FoldCase(Normalize(value)) == norm) return true;
  return false;
}

}  // namespace rudoz::platform
