/*
 * Provides the platform's file-system service on Windows. It checks existence through attributes,
 * lists directories, opens files for shared reading, and reports the paths of the program and of
 * loaded modules. An opened file becomes a C runtime descriptor inside WinReadFile, which reads
 * sequentially by passing its own position to io::ReadSomeAt on each call. ModulePath grows its
 * buffer until the module's name fits, and both ProgramDir and ModuleDirectory are built from it.
 */
#include <fcntl.h>
#include <io.h>

#include "platform/errors.h"
#include "platform/host_io.h"
#include "platform/win32/windows_impl.h"

namespace rudoz::platform::win32 {
namespace {

// An open file as a C runtime descriptor, so that readers at offsets (platform/host_io.h) can
// take its native handle; closing the descriptor closes the file.
class WinReadFile final : public IReadFile {
 public:
  explicit WinReadFile(int fd) : fd_(fd) {}
  // Closing the descriptor also closes the Windows handle it took over in OpenShared.
  ~WinReadFile() override { ::_close(fd_); }
  WinReadFile(const WinReadFile&) = delete;
  WinReadFile& operator=(const WinReadFile&) = delete;

  // A failed size query reads as 0, the same as an empty file.
  std::uint64_t Size() const override {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(reinterpret_cast<HANDLE>(::_get_osfhandle(fd_)), &size)
               ? static_cast<std::uint64_t>(size.QuadPart)
               : 0;
  }
  // An error and the end of the file both return 0. The position advances only by the bytes
  // actually read.
  std::size_t Read(void* buffer, std::size_t size) override {
    int err = 0;
    const std::int64_t got = io::ReadSomeAt(fd_, position_, buffer, size, err);
    if (got <= 0) return 0;
    position_ += got;
    return static_cast<std::size_t>(got);
  }
  int NativeHandle() const override { return fd_; }

 private:
  int fd_;
  std::int64_t position_ = 0;
};

::DWORD Attributes(std::string_view path) { return ::GetFileAttributesA(Z(path).c_str()); }

// A result equal to the buffer size means the name was cut short, so the buffer doubles (260, then
// 520, and so on). A result of 0 yields an empty path.
std::string ModulePath(HMODULE module) {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const ::DWORD n = ::GetModuleFileNameA(module, path.data(), static_cast<::DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

class WinFiles final : public IFileSystem {
 public:
  bool FileExists(std::string_view path) const override {
    const ::DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  }
  bool DirectoryExists(std::string_view path) const override {
    const ::DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }

  std::vector<FindData> FindFiles(std::string_view pathWithMask) const override {
    std::vector<FindData> out;
    WIN32_FIND_DATAA data{};
    HANDLE find = ::FindFirstFileA(Z(pathWithMask).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
      const std::string name = data.cFileName;
      // The dot entries are skipped, and the rest are kept in the order Windows returns them, with
      // sizes built from the high and low words.
      if (name == "." || name == "..") continue;
      out.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                     (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return out;
  }

  LONG OpenShared(std::string_view path, std::unique_ptr<IReadFile>& out) const override {
    out.reset();
    HANDLE file = ::CreateFileA(Z(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const LONG error = static_cast<LONG>(::GetLastError());
      // Path-not-found is reported as file-not-found, so callers see a single not-found code.
      return error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error;
    }
    // The descriptor takes over the handle. If that fails, the handle is closed here and the
    // failure is reported as ERROR_NOT_ENOUGH_MEMORY.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
      ::CloseHandle(file);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    out = std::make_unique<WinReadFile>(fd);
    return ERROR_SUCCESS;
  }

  std::string ProgramPath() const override { return ModulePath(nullptr); }
  std::string ProgramDir() const override {
    const std::string path = ProgramPath();
    // Keeps the trailing separator: "C:\app\x.exe" gives "C:\app\". With no separator, npos + 1
    // wraps to 0 and the result is "".
    return path.substr(0, path.find_last_of("\\/") + 1);
  }
  // On Windows the file a Windows path names is that path.
  std::optional<std::string> HostPath(std::string_view path) const override {
    if (Attributes(path) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return std::string(path);
  }
};

}  // namespace

// Finds the module containing the address without changing its reference count. Unlike ProgramDir
// it drops the separator, and it gives "." on failure or when there is no separator.
std::string ModuleDirectory(const void* address) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(address), &module))
    return ".";
  const std::string path = ModulePath(module);
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::unique_ptr<IFileSystem> MakeFileSystem() { return std::make_unique<WinFiles>(); }

}  // namespace rudoz::platform::win32
