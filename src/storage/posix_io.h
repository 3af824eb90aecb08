#pragma once
// The host file operations the storage makes: the platform's host file toolkit (whole-buffer
// reads and writes at an offset, truncation, flushing, removing, renaming and copying files, each
// change passing a write point, see storage/testing.h), and the sharing between openings of one
// storage file, kept with locks.
#include "platform/host_io.h"
#include "storage/file_modes.h"

namespace rudoz::storage::io {

// The toolkit's host file operations, under the names the storage code uses.
using platform::io::CopyFileExclusive;
using platform::io::ErrorText;
using platform::io::File;
using platform::io::KeepModeAndOwner;
using platform::io::PassWritePoint;
using platform::io::PathExists;
using platform::io::RemoveFile;
using platform::io::RenameFile;
using platform::io::SyncFolderOf;
using platform::io::WriteKind;
using platform::io::WritePoint;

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
