// The host file helpers that the Windows build uses (reading whole files and reading at
// offsets), over Windows' own calls; the C runtime's descriptors stand for open files.
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform/host_io.h"
#include "platform/win32/windows_api.h"

namespace rudoz::platform::io {

std::int64_t ReadSomeAt(int fd, std::int64_t offset, void* buffer, std::size_t n, int& err) {
  auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    err = EBADF;
    return -1;
  }
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    // Each read names its offset, so that no file position is shared between readers.
    OVERLAPPED at{};
    const auto position = static_cast<std::uint64_t>(offset) + done;
    at.Offset = static_cast<::DWORD>(position);
    at.OffsetHigh = static_cast<::DWORD>(position >> 32);
    const std::size_t want = std::min<std::size_t>(n - done, 1u << 30);
    ::DWORD got = 0;
    if (!::ReadFile(handle, p + done, static_cast<::DWORD>(want), &got, &at)) {
      if (::GetLastError() == 38 /* ERROR_HANDLE_EOF */) break;
      err = EIO;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::int64_t>(done);
}

bool ReadAt(int fd, std::int64_t offset, void* buffer, std::size_t n, int& err) {
  const std::int64_t got = ReadSomeAt(fd, offset, buffer, n, err);
  if (got < 0) return false;
  if (static_cast<std::size_t>(got) < n) {
    err = EIO;
    return false;
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path, int* errOut) {
  auto fail = [&](int e) -> std::optional<std::string> {
    if (errOut) *errOut = e;
    return std::nullopt;
  };
  const ::DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(ENOENT);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail(EISDIR);
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(::GetLastError() == 32 ? EBUSY : EACCES);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) {
    ::CloseHandle(file);
    return fail(EIO);
  }
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    ::DWORD got = 0;
    const std::size_t want = std::min<std::size_t>(bytes.size() - done, 1u << 30);
    if (!::ReadFile(file, bytes.data() + done, static_cast<::DWORD>(want), &got, nullptr) || got == 0) break;
    done += got;
  }
  ::CloseHandle(file);
  // A file that shrank while being read is read as it now ends.
  bytes.resize(done);
  return bytes;
}

bool PathExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ErrorText(int err) { return std::strerror(err); }

}  // namespace rudoz::platform::io
