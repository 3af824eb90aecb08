/*
 * Implements sharing and writer locks between openings of one host file with open-file-description
 * locks, each on its own byte far past real data. AcquireSharing tests the opposing bytes with
 * F_OFD_GETLK and then takes shared locks on its own bytes. That test-then-take sequence is atomic
 * only while an OpenGuard holds the exclusive guard byte, which it waits for. The writer byte is
 * taken exclusively and without waiting.
 */
#include "storage/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace rudoz::storage::io {

namespace {

// Lock bytes: access held (read, write), access denied (read, write), the guard that makes a
// check-and-take atomic, and the writer lock.
constexpr off_t kLockBase = 0x7FFFFFFFFFFFFF00LL;
constexpr off_t kReadAccess = kLockBase + 0;
constexpr off_t kWriteAccess = kLockBase + 1;
constexpr off_t kDenyRead = kLockBase + 2;
constexpr off_t kDenyWrite = kLockBase + 3;
constexpr off_t kGuard = kLockBase + 4;
constexpr off_t kWriter = kLockBase + 5;

bool SetLock(int fd, off_t byte, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  fl.l_pid = 0;
  // The waiting form blocks until the lock is granted; an interrupting signal retries, and any
  // other failure returns false with errno left set.
  int cmd = wait ? F_OFD_SETLKW : F_OFD_SETLK;
  while (::fcntl(fd, cmd, &fl) != 0) {
    if (errno == EINTR) continue;
    return false;
  }
  return true;
}

// Whether an opening other than `fd` holds any lock on the byte.
bool HeldElsewhere(int fd, off_t byte) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  fl.l_pid = 0;
  // The probe asks for a write lock, so any lock another opening holds on the byte conflicts and
  // is reported; a failed query counts as not held.
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

}  // namespace

OpenGuard::OpenGuard(const File& file) : fd_(file.fd()), held_(SetLock(fd_, kGuard, F_WRLCK, true)) {}
OpenGuard::~OpenGuard() {
  if (held_) SetLock(fd_, kGuard, F_UNLCK, false);
}

bool AcquireSharing(const File& file, AccessAndShare request) {
  const int fd = file.fd();
  const bool read = request.access & GENERIC_READ;
  const bool write = request.access & GENERIC_WRITE;
  const bool deny_read = !(request.share & FILE_SHARE_READ);
  const bool deny_write = !(request.share & FILE_SHARE_WRITE);
  // Example: read access shared only with FILE_SHARE_WRITE sets read and deny_read, so it is
  // refused when another opening holds the deny-read byte or the read-access byte.
  bool ok = !(read && HeldElsewhere(fd, kDenyRead)) && !(write && HeldElsewhere(fd, kDenyWrite)) &&
            !(deny_read && HeldElsewhere(fd, kReadAccess)) && !(deny_write && HeldElsewhere(fd, kWriteAccess));
  if (ok) {
    if (read) SetLock(fd, kReadAccess, F_RDLCK, false);
    if (write) SetLock(fd, kWriteAccess, F_RDLCK, false);
    if (deny_read) SetLock(fd, kDenyRead, F_RDLCK, false);
    if (deny_write) SetLock(fd, kDenyWrite, F_RDLCK, false);
  }
  return ok;
}

bool TryLockWriter(const File& file) {
  // Any other failure, such as another opening already holding the writer byte, gives false.
  if (SetLock(file.fd(), kWriter, F_WRLCK, false)) return true;
  return errno == EINVAL || errno == ENOLCK;  // no locking on this file system
}

void UnlockWriter(const File& file) { SetLock(file.fd(), kWriter, F_UNLCK, false); }

bool WriterLockHeldElsewhere(const File& file) { return HeldElsewhere(file.fd(), kWriter); }

}  // namespace rudoz::storage::io
