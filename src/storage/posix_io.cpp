#include "storage/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "storage/testing.h"

namespace rudoz::storage {
namespace testing {
namespace {
std::mutex g_hook_mutex;
WritePointHook g_hook;
std::atomic<bool> g_hook_set{false};
}  // namespace

void SetWritePointHook(WritePointHook hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = std::move(hook);
  g_hook_set = static_cast<bool>(g_hook);
}
}  // namespace testing

namespace io {

int PassWritePoint(const WritePoint& point) {
  if (!testing::g_hook_set.load(std::memory_order_relaxed)) return 0;
  std::lock_guard lock(testing::g_hook_mutex);
  return testing::g_hook ? testing::g_hook(point) : 0;
}

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

File File::Open(const std::string& path, int flags, int& err, const char* what) {
  const mode_t mode = 0644;
  if (flags & O_CREAT) {
    WritePoint p{WriteKind::Create, what};
    if (int e = PassWritePoint(p)) {
      err = e;
      return File{};
    }
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) err = errno;
  return File{fd};
}

bool File::ReadAt(std::int64_t offset, void* buffer, std::size_t n, int& err) const {
  auto* p = static_cast<char*>(buffer);
  while (n > 0) {
    ssize_t got = ::pread(fd_, p, n, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (got == 0) {
      err = EIO;  // the file ended early
      return false;
    }
    p += got;
    n -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

bool File::WriteAt(std::int64_t offset, const void* data, std::size_t n, const char* what, int& err) {
  WritePoint point{WriteKind::Write, what, fd_, offset, data, n};
  if (int e = PassWritePoint(point)) {
    err = e;
    return false;
  }
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t put = ::pwrite(fd_, p, n, offset);
    if (put < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    p += put;
    n -= static_cast<std::size_t>(put);
    offset += put;
  }
  return true;
}

bool File::Truncate(std::int64_t size, const char* what, int& err) {
  WritePoint point{WriteKind::Truncate, what, fd_, size};
  if (int e = PassWritePoint(point)) {
    err = e;
    return false;
  }
  while (::ftruncate(fd_, size) != 0) {
    if (errno == EINTR) continue;
    err = errno;
    return false;
  }
  return true;
}

bool File::Sync(const char* what, int& err) {
  WritePoint point{WriteKind::Sync, what, fd_};
  if (int e = PassWritePoint(point)) {
    err = e;
    return false;
  }
  if (::fsync(fd_) != 0) {
    err = errno;
    return false;
  }
  return true;
}

std::int64_t File::Size(int& err) const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) {
    err = errno;
    return -1;
  }
  return st.st_size;
}

std::uint64_t File::Identity(int& err) const {
  struct statx sx{};
  if (::statx(fd_, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0) {
    err = errno;
    return 0;
  }
  std::uint64_t id = sx.stx_ino * 0x9E3779B97F4A7C15ull;
  if (sx.stx_mask & STATX_BTIME) {
    id ^= static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000007ull + sx.stx_btime.tv_nsec;
    id *= 0xBF58476D1CE4E5B9ull;
  }
  return id | 1;
}

bool File::SetModificationTime(const timespec& time, int& err) {
  WritePoint point{WriteKind::SetTime, "modification time", fd_};
  if (int e = PassWritePoint(point)) {
    err = e;
    return false;
  }
  timespec times[2] = {{0, UTIME_OMIT}, time};
  if (::futimens(fd_, times) != 0) {
    err = errno;
    return false;
  }
  return true;
}

bool RemoveFile(const std::string& path, const char* what, int& err) {
  WritePoint point{WriteKind::Remove, what};
  if (int e = PassWritePoint(point)) {
    err = e;
    return false;
  }
  if (::unlink(path.c_str()) != 0) {
    err = errno;
    return false;
  }
  return true;
}

bool RenameFile(const std::string& from, const std::string& to, const char* what, int& err) {
  WritePoint point{WriteKind::Rename, what};
  if (int e = PassWritePoint(point)) {
    err = e;
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    err = errno;
    return false;
  }
  return true;
}

bool CopyFileExclusive(const std::string& from, const std::string& to, int& err) {
  File src = File::Open(from, O_RDONLY, err);
  if (!src.is_open()) return false;
  File dst = File::Open(to, O_WRONLY | O_CREAT | O_EXCL, err, "backup copy");
  if (!dst.is_open()) return false;
  std::vector<char> buffer(1 << 20);
  std::int64_t pos = 0;
  bool ok = true;
  for (;;) {
    ssize_t got = ::pread(src.fd(), buffer.data(), buffer.size(), pos);
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!dst.WriteAt(pos, buffer.data(), static_cast<std::size_t>(got), "backup copy", err)) {
      ok = false;
      break;
    }
    pos += got;
  }
  if (ok) ok = dst.Sync("backup copy", err) && SyncFolderOf(to, err);
  if (!ok) {
    int ignored = 0;
    dst.Close();
    RemoveFile(to, "half backup", ignored);
  }
  return ok;
}

bool SyncFolderOf(const std::string& path, int& err) {
  std::string folder = ".";
  if (auto slash = path.find_last_of('/'); slash != std::string::npos) folder = slash == 0 ? "/" : path.substr(0, slash);
  File dir = File::Open(folder, O_RDONLY | O_DIRECTORY, err);
  if (!dir.is_open()) return false;
  return dir.Sync("folder", err);
}

bool PathExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

std::string ErrorText(int err) {
  char buf[256];
  return std::string(strerror_r(err, buf, sizeof buf));
}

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
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  fl.l_pid = 0;
  int cmd = wait ? F_OFD_SETLKW : F_OFD_SETLK;
  while (::fcntl(fd, cmd, &fl) != 0) {
    if (errno == EINTR) continue;
    return false;
  }
  return true;
}

// Whether an opening other than `fd` holds any lock on the byte.
bool HeldElsewhere(int fd, off_t byte) {
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  fl.l_pid = 0;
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
  if (SetLock(file.fd(), kWriter, F_WRLCK, false)) return true;
  return errno == EINVAL || errno == ENOLCK;  // no locking on this file system
}

void UnlockWriter(const File& file) { SetLock(file.fd(), kWriter, F_UNLCK, false); }

bool WriterLockHeldElsewhere(const File& file) { return HeldElsewhere(file.fd(), kWriter); }

}  // namespace io
}  // namespace rudoz::storage
