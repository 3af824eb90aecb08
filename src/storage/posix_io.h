#pragma once
// The host file operations the storage makes, in one place: whole-buffer reads and writes at an
// offset, truncation, flushing to disk, removing, renaming and copying files. Every operation that
// changes something on disk first passes a write point, where a test can stop the process or make
// the operation fail (see storage/testing.h).
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "storage/file_modes.h"

namespace rudoz::storage::io {

enum class WriteKind { Create, Write, Truncate, Sync, Remove, Rename, SetTime };

struct WritePoint {
  WriteKind kind;
  const char* what;         // a short label: "journal header", "entry data", "directory", ...
  int fd = -1;              // Write, Truncate, Sync: the file
  std::int64_t offset = 0;  // Write: where; Truncate: the new size
  const void* data = nullptr;
  std::size_t size = 0;
};

// Calls the installed hook, if any; a non-zero answer is an errno the operation fails with.
int PassWritePoint(const WritePoint& point);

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

  // open(2) with O_CLOEXEC; errno is left in `err` on failure. An opening that may create the
  // file is a write point labelled `what`.
  static File Open(const std::string& path, int flags, int& err, const char* what = "create");

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Close();

  // Whole transfers: false (errno in `err`) when the file ended early or an error occurred.
  bool ReadAt(std::int64_t offset, void* buffer, std::size_t n, int& err) const;
  bool WriteAt(std::int64_t offset, const void* data, std::size_t n, const char* what, int& err);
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

bool RemoveFile(const std::string& path, const char* what, int& err);
bool RenameFile(const std::string& from, const std::string& to, const char* what, int& err);
// Copies `from` to a new file `to` (failing when `to` exists) and flushes the copy to disk;
// a copy that failed half-way is removed.
bool CopyFileExclusive(const std::string& from, const std::string& to, int& err);
// Flushes the folder that holds `path`, so that files created, renamed or removed in it stay so.
bool SyncFolderOf(const std::string& path, int& err);
bool PathExists(const std::string& path);

std::string ErrorText(int err);

// Sharing between openings of one host file, for other processes and other storage objects, kept
// with open-file-description locks on bytes far beyond any real data: an opening holds a shared
// lock on one byte for each access it has and for each access it denies, and is refused when it
// asks for an access another opening denies or denies an access another opening has.
// AcquireSharing checks and takes in one step only while the caller holds the OpenGuard, which
// also keeps a second opening from rolling back a journal at the same time.
class OpenGuard {
 public:
  explicit OpenGuard(const File& file);
  ~OpenGuard();
  OpenGuard(const OpenGuard&) = delete;
  OpenGuard& operator=(const OpenGuard&) = delete;

 private:
  int fd_;
  bool held_;
};
bool AcquireSharing(const File& file, AccessAndShare request);
// The writer lock: held, exclusively, by the one opening that is changing the file and keeps its
// rollback journal.
bool TryLockWriter(const File& file);
void UnlockWriter(const File& file);
// Whether another opening holds the writer lock.
bool WriterLockHeldElsewhere(const File& file);

}  // namespace rudoz::storage::io
