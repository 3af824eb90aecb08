#pragma once
// Files and directories by Windows path: case-insensitive look-up, masks, a shared-read open
// that honours files held by other processes, the program's own location.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace rudoz::platform {

struct FindData {
  std::string name;  // as stored
  bool isDirectory = false;
  std::uint64_t size = 0;
};

class IReadFile {
 public:
  virtual ~IReadFile() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to size bytes at the current position; returns the count read.
  virtual std::size_t Read(void* buffer, std::size_t size) = 0;
  // The host file descriptor, for whole-file mappings of large files.
  virtual int NativeHandle() const = 0;
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  virtual bool FileExists(std::string_view path) const = 0;
  virtual bool DirectoryExists(std::string_view path) const = 0;
  // FindFirstFile/FindNextFile over "<dir>\<mask>" with '*' and '?' (letter case ignored).
  virtual std::vector<FindData> FindFiles(std::string_view pathWithMask) const = 0;
  // Opens for reading while others may read and write (FILE_SHARE_READ | FILE_SHARE_WRITE).
  // ERROR_SHARING_VIOLATION for a file another process holds, ERROR_FILE_NOT_FOUND when missing.
  virtual LONG OpenShared(std::string_view path, std::unique_ptr<IReadFile>& out) const = 0;
  // The running program's full path and its directory (with a trailing delimiter).
  virtual std::string ProgramPath() const = 0;
  virtual std::string ProgramDir() const = 0;
  // The file of this machine that a Windows path names, when it exists.
  virtual std::optional<std::string> HostPath(std::string_view path) const = 0;
};

}  // namespace rudoz::platform
