#pragma once
// The host file operations of every layer, in one place: whole-file reads, whole-buffer reads
// and writes at an offset, truncation, flushing to disk, removing, renaming and copying files,
// and the one atomic replacement of a whole file. Every loop survives interrupted and short
// system calls, and every operation that changes something on disk first passes a write point
// (platform/write_points.h), where a test can stop the process or make the operation fail.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/write_points.h"

namespace rudoz::platform::io {

// An open host file. Moves, closes when destroyed.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  File& operator=(File&& o) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  // open(2) with O_CLOEXEC (a new file gets `mode`); errno is left in `err` on failure. An
  // opening that may create the file is a write point labelled `what`.
  static File Open(const std::string& path, int flags, int& err, const char* what = "create", mode_t mode = 0644);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Close();

  // Whole transfers: false (errno in `err`, EIO when the file ended early) otherwise.
  bool ReadAt(std::int64_t offset, void* buffer, std::size_t n, int& err) const;
  bool WriteAt(std::int64_t offset, const void* data, std::size_t n, const char* what, int& err);
  // Reads up to n bytes at the offset; the count read (short only at the end of the file), or
  // -1 with errno in `err`.
  std::int64_t ReadSomeAt(std::int64_t offset, void* buffer, std::size_t n, int& err) const;
  bool Truncate(std::int64_t size, const char* what, int& err);
  bool Sync(const char* what, int& err);
  std::int64_t Size(int& err) const;  // -1 on failure
  // Tells this file from another one made later under the same name (its inode number and birth
  // time, where the file system keeps one); 0 on failure.
  std::uint64_t Identity(int& err) const;
  bool SetModificationTime(const timespec& time, int& err);

 private:
  int fd_ = -1;
};

// Reads at an offset of any open descriptor: up to n bytes (short only at the end of the file),
// or -1 with errno in `err`; and exactly n bytes (EIO when the file ended early).
std::int64_t ReadSomeAt(int fd, std::int64_t offset, void* buffer, std::size_t n, int& err);
bool ReadAt(int fd, std::int64_t offset, void* buffer, std::size_t n, int& err);

// The bytes of a regular file, or nothing (errno in `err`, when given) when it cannot be read or
// is no regular file (EISDIR for a folder, EINVAL for anything else).
std::optional<std::string> ReadWholeFile(const std::string& path, int* err = nullptr);

// Replaces the file at `path` by `bytes`, so that a reader, or a crash at any moment, sees the
// old file or the new one, never a mix: the bytes go to a new file beside it, which is flushed
// and renamed over it, and the folder is flushed after. The new file keeps the old one's mode
// and owner; it is made under a random name, exclusively and never through a link, and the
// temporary files of runs killed half-way (their process gone) are removed first. A file whose
// mode has no owner write bit is not replaced (EACCES), whoever asks. False (errno in `err`)
// when a step fails; the old file is then untouched and the new one removed. `what` labels the
// write points.
bool ReplaceFile(const std::string& path, std::string_view bytes, const char* what, int& err);
// Gives `replacement` the mode and owner of the file at `original` (nothing when it is missing).
bool KeepModeAndOwner(const std::string& original, const File& replacement, int& err);
// Whether the file's owner may write it (true for a missing file); EACCES in `err` when not.
bool OwnerMayWrite(const std::string& path, int& err);

bool RemoveFile(const std::string& path, const char* what, int& err);
bool RenameFile(const std::string& from, const std::string& to, const char* what, int& err);
// Copies `from` to a new file `to` (failing when `to` exists) and flushes the copy to disk;
// a copy that failed half-way is removed.
bool CopyFileExclusive(const std::string& from, const std::string& to, int& err);
// Flushes the folder that holds `path`, so that files created, renamed or removed in it stay so.
bool SyncFolderOf(const std::string& path, int& err);
bool PathExists(const std::string& path);

std::string ErrorText(int err);

}  // namespace rudoz::platform::io
