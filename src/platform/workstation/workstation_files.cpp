/*
 * Maps Windows-style file and module calls onto host files: each Windows path is turned into a
 * host path by Workstation::Resolve, and POSIX stat, open and readdir then do the work. WsFiles
 * answers existence checks, masked directory listings, shared read-only opens that are refused
 * while the workstation reports the path locked, and the program's own directory. WsModules keeps
 * a current directory and a ModuleTable. Bare module names are tried in SearchDirectories order,
 * while other names are taken relative to the current directory. The file found is handed to the
 * table as an absolute host path. Version information is read by loading the whole file and
 * extracting its version resource.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/errors.h"
#include "platform/host_io.h"
#include "platform/version_resource.h"
#include "platform/workstation/module_table.h"
#include "platform/workstation/registry_file.h"
#include "platform/workstation/workstation_impl.h"

namespace rudoz::platform {

namespace detail {

// Trace of "a*c" against "abbc": 'a' matches, then '*' sets star=1 and mark=1. 'c' fails on 'b'
// twice, and each time the star absorbs one more character. At i=3 'c' matches, so i reaches 4
// with j=3 and the result is true.
bool MatchMask(std::string_view name, std::string_view mask) {
  // Iterative wildcard match with back-tracking to the last '*'.
  std::string n = FoldCase(name), m = FoldCase(mask);
  std::size_t i = 0, j = 0, star = std::string::npos, mark = 0;
  while (i < n.size()) {
    if (j < m.size() && (m[j] == '?' || m[j] == n[i])) {
      ++i;
      ++j;
    } else if (j < m.size() && m[j] == '*') {
      // star remembers where the last '*' is in the mask, and mark remembers the name position it
      // started absorbing from.
      star = j++;
      mark = i;
    } else if (star != std::string::npos) {
      // On a mismatch after a '*', the star takes one more name character and matching restarts
      // just after the '*'.
      j = star + 1;
      i = ++mark;
    } else {
      return false;
    }
  }
  while (j < m.size() && m[j] == '*') ++j;
  // "*.*" matches names without a dot too, as on Windows.
  if (j < m.size() && m.substr(j) == ".*") j = m.size();
  // For "*.*" against "README" the loop ends with j on the '.'; the ".*" rule moves j to the end,
  // so the answer is true.
  return j == m.size();
}

}  // namespace detail

namespace {

// Owns the descriptor and closes it on destruction; reads pass their own position_ to
// io::ReadSomeAt instead of relying on the descriptor's offset.
class HostReadFile final : public IReadFile {
 public:
  explicit HostReadFile(int fd) : fd_(fd) {}
  ~HostReadFile() override { ::close(fd_); }
  // A failing fstat reports 0, the same as an empty file.
  std::uint64_t Size() const override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  }
  std::size_t Read(void* buffer, std::size_t size) override {
    int err = 0;
    const std::int64_t got = io::ReadSomeAt(fd_, position_, buffer, size, err);
    // An error and end of file both return 0 bytes and leave the position where it was.
    if (got <= 0) return 0;
    position_ += got;
    return static_cast<std::size_t>(got);
  }
  int NativeHandle() const override { return fd_; }

 private:
  int fd_;
  std::int64_t position_ = 0;
};

// stat follows symbolic links; a path that did not resolve, or any entry that is neither a regular
// file nor a directory, gives false.
bool StatIs(const std::optional<std::string>& host, bool dir) {
  if (!host) return false;
  struct stat st {};
  if (::stat(host->c_str(), &st) != 0) return false;
  return dir ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

class WsFiles final : public IFileSystem {
 public:
  explicit WsFiles(Workstation& ws) : ws_(ws) {}

  bool FileExists(std::string_view path) const override { return StatIs(ws_.Resolve(path), false); }
  bool DirectoryExists(std::string_view path) const override { return StatIs(ws_.Resolve(path), true); }

  std::vector<FindData> FindFiles(std::string_view pathWithMask) const override {
    std::vector<FindData> out;
    std::string norm(pathWithMask);
    for (char& c : norm)
      if (c == '/') c = '\\';
    std::size_t bs = norm.rfind('\\');
    std::string dir = bs == std::string::npos ? std::string() : norm.substr(0, bs + 1);
    std::string mask = bs == std::string::npos ? norm : norm.substr(bs + 1);
    // A path ending in a delimiter has an empty mask and lists nothing.
    if (mask.empty()) return out;
    auto host = ws_.Resolve(dir.empty() ? "." : dir);
    if (!StatIs(host, true)) return out;
    DIR* d = ::opendir(host->c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      // "." and ".." are left out even when the mask would match them.
      if (name == "." || name == ".." || !detail::MatchMask(name, mask)) continue;
      struct stat st {};
      // Entries that vanish between readdir and stat are dropped; results keep readdir's order,
      // unsorted.
      if (::stat((*host + "/" + name).c_str(), &st) != 0) continue;
      out.push_back({name, S_ISDIR(st.st_mode), static_cast<std::uint64_t>(st.st_size)});
    }
    ::closedir(d);
    return out;
  }

  // The checks run in a fixed order: a missing file gives ERROR_FILE_NOT_FOUND before any lock is
  // considered, and any open failure becomes ERROR_ACCESS_DENIED whatever errno was.
  LONG OpenShared(std::string_view path, std::unique_ptr<IReadFile>& out) const override {
    out.reset();
    auto host = ws_.Resolve(path);
    if (!StatIs(host, false)) return ERROR_FILE_NOT_FOUND;
    // The lock check gets the Windows path, not the resolved host path.
    if (ws_.IsLocked(path)) return ERROR_SHARING_VIOLATION;
    int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ERROR_ACCESS_DENIED;
    out = std::make_unique<HostReadFile>(fd);
    return ERROR_SUCCESS;
  }

  // Always ends in a backslash, so ProgramPath and other callers can append a file name directly.
  std::string ProgramDir() const override {
    std::string dir = ws_.Normalize(ws_.ProgramDirFact());
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir;
  }
  std::string ProgramPath() const override { return ProgramDir() + "ConnTest.exe"; }

  std::optional<std::string> HostPath(std::string_view path) const override { return ws_.Resolve(path); }

 private:
  Workstation& ws_;
};

// A module name without a directory part is searched for; anything else names one file.
bool IsBareName(std::string_view name) { return name.find_first_of("\\/:") == std::string_view::npos; }

// The size > 3 condition keeps a drive root intact: "C:\Windows\\" becomes "C:\Windows", but "C:\"
// stays as it is.
std::string WithoutTrailingDelimiter(std::string dir) {
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

// %SystemRoot% and %windir% of the machine's PATH entries.
std::string ExpandSystemRoot(std::string entry) {
  // Each variable is searched without regard to case and replaced by "C:\Windows" until no
  // occurrence is left, so "%SYSTEMROOT%\system32" becomes "C:\Windows\system32".
  for (const char* var : {"%SystemRoot%", "%windir%"}) {
    for (;;) {
      const std::string folded = FoldCase(entry);
      const auto at = folded.find(FoldCase(var));
      if (at == std::string::npos) break;
      entry.replace(at, std::strlen(var), "C:\\Windows");
    }
  }
  return entry;
}

class WsModules final : public IModules {
 public:
  explicit WsModules(Workstation& ws) : ws_(ws) {}

  void* LoadLibrary(std::string_view path, LONG& error) override {
    std::optional<std::string> host;
    // Only names with no backslash, slash or colon are searched; "ws2_32" becomes "ws2_32.dll",
    // and the first search directory holding a regular file of that name wins.
    if (IsBareName(path)) {
      std::string name(path);
      if (name.find('.') == std::string::npos) name += ".dll";
      for (const std::string& dir : SearchDirectories()) {
        host = ws_.Resolve(dir + "\\" + name);
        if (StatIs(host, false)) break;
        // The candidate is cleared so that a failed last directory does not count as found below.
        host.reset();
      }
    } else {
      // A relative path with a directory part is joined to the current directory and is not
      // searched.
      host = ws_.Resolve(WithCurrentDirectory(path));
      if (!StatIs(host, false)) host.reset();
    }
    if (!host) {
      error = ERROR_MOD_NOT_FOUND;
      return nullptr;
    }
    // dlopen searches its own paths for a name without a slash; it only ever gets a full path.
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(*host, ec).string();
    // The ModuleTable does the actual loading and sets error itself.
    return modules_.Load(absolute, error);
  }

  // Unlike LoadLibrary, no ".dll" is added. On success the normalized Windows path is returned,
  // not the host path.
  std::string SearchPath(std::string_view file, LONG& error) const override {
    if (!IsBareName(file)) {
      const std::string full = ws_.Normalize(WithCurrentDirectory(file));
      if (StatIs(ws_.Resolve(full), false)) {
        error = ERROR_SUCCESS;
        return full;
      }
    } else {
      for (const std::string& dir : SearchDirectories()) {
        const std::string full = ws_.Normalize(dir + "\\" + std::string(file));
        if (StatIs(ws_.Resolve(full), false)) {
          error = ERROR_SUCCESS;
          return full;
        }
      }
    }
    error = ERROR_FILE_NOT_FOUND;
    return {};
  }

  std::string GetCurrentDirectory() const override {
    // Until SetCurrentDirectory succeeds, the current directory is the program directory without
    // its trailing backslash.
    return current_.empty() ? WithoutTrailingDelimiter(ws_.Files().ProgramDir()) : current_;
  }

  // A relative path is taken from the current directory: with "C:\App" current, "data" becomes
  // "C:\App\data". The directory must exist on the host.
  bool SetCurrentDirectory(std::string_view path, LONG& error) override {
    const std::string full = ws_.Normalize(WithCurrentDirectory(path));
    if (full.empty() || !StatIs(ws_.Resolve(full), true)) {
      error = ERROR_FILE_NOT_FOUND;
      return false;
    }
    current_ = WithoutTrailingDelimiter(full);
    error = ERROR_SUCCESS;
    return true;
  }

  void* GetProcAddress(void* module, const char* name) const override { return modules_.ProcAddress(module, name); }
  void FreeLibrary(void* module) override { modules_.Free(module); }
  void* ProgramModule() override { return modules_.Program(ws_.Resolve(ws_.Files().ProgramPath())); }
  std::optional<std::string_view> FindResource(void* module, const ResourceName& type, const ResourceName& name,
                                               LONG& error) const override {
    return modules_.Resource(module, type, name, error);
  }

  // The whole block is read and extracted just to report its length.
  DWORD GetFileVersionInfoSize(std::string_view path, LONG& error) const override {
    std::vector<std::uint8_t> block;
    if (!Read(path, block, error)) return 0;
    return static_cast<DWORD>(block.size());
  }
  // The error code is dropped; only success or failure reaches the caller.
  bool GetFileVersionInfo(std::string_view path, std::vector<std::uint8_t>& block) const override {
    LONG error;
    return Read(path, block, error);
  }

 private:
  // A missing file gives ERROR_FILE_NOT_FOUND and an unreadable one ERROR_ACCESS_DENIED; otherwise
  // ExtractVersionResource sets the error.
  bool Read(std::string_view path, std::vector<std::uint8_t>& block, LONG& error) const {
    auto host = ws_.Resolve(path);
    if (!StatIs(host, false)) {
      error = ERROR_FILE_NOT_FOUND;
      return false;
    }
    auto image = io::ReadWholeFile(*host);
    if (!image) {
      error = ERROR_ACCESS_DENIED;
      return false;
    }
    auto res = ExtractVersionResource(*image, error);
    if (!res) return false;
    block = std::move(*res);
    return true;
  }
  // A relative path with a directory part is relative to the current directory.
  std::string WithCurrentDirectory(std::string_view path) const {
    // A drive-letter colon or a leading slash or backslash counts as absolute, so "C:data" is also
    // returned unchanged.
    const bool absolute =
        (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
    if (absolute) return std::string(path);
    return GetCurrentDirectory() + "\\" + std::string(path);
  }

  // Windows' order for a bare module name.
  std::vector<std::string> SearchDirectories() const {
    // Program directory, current directory and System32 always come first; the machine's Path
    // entries follow in their stored order, duplicates kept.
    std::vector<std::string> dirs = {WithoutTrailingDelimiter(ws_.Files().ProgramDir()), GetCurrentDirectory(),
                                     "C:\\Windows\\System32"};
    std::unique_ptr<IRegistryKey> key;
    if (ws_.Registry().OpenKey(RootKey::LocalMachine,
                               "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", KEY_READ,
                               key) == ERROR_SUCCESS) {
      RegData data;
      // If the key or the value is missing or has another type, only the three fixed directories
      // are searched.
      if (key->QueryValue("Path", data) == ERROR_SUCCESS && (data.type == REG_SZ || data.type == REG_EXPAND_SZ)) {
        std::string path(data.bytes.begin(), data.bytes.end());
        // The stored string is cut at its first NUL, dropping the terminator.
        path = path.substr(0, path.find('\0'));
        std::size_t start = 0;
        // For "C:\Tools; %SystemRoot%\system32 ;;" the entries are "C:\Tools" and
        // "C:\Windows\system32". Surrounding spaces are trimmed, and empty pieces are skipped.
        while (start <= path.size()) {
          const auto semi = path.find(';', start);
          std::string entry = path.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
          while (!entry.empty() && entry.front() == ' ') entry.erase(entry.begin());
          while (!entry.empty() && entry.back() == ' ') entry.pop_back();
          if (!entry.empty()) dirs.push_back(WithoutTrailingDelimiter(ExpandSystemRoot(entry)));
          if (semi == std::string::npos) break;
          start = semi + 1;
        }
      }
    }
    return dirs;
  }

  Workstation& ws_;
  std::string current_;
  ModuleTable modules_;
};

}  // namespace

namespace detail {
std::unique_ptr<IFileSystem> MakeFileSystem(Workstation& ws) { return std::make_unique<WsFiles>(ws); }
std::unique_ptr<IModules> MakeModules(Workstation& ws) { return std::make_unique<WsModules>(ws); }
}  // namespace detail

}  // namespace rudoz::platform
