/*
 * Wraps POSIX descriptors in File and builds durable file operations on top. Each create, write,
 * truncate, sync, time change, mode change, removal or rename first passes a WritePoint to
 * PassWritePoint; a nonzero answer becomes err and the operation is skipped. Reads retry on EINTR
 * and treat a zero-byte read as end of file. ReplaceFile chains these in a fixed order: clear
 * stale temporaries, create a fresh temporary, copy mode and owner, write, sync, close, rename,
 * sync the folder.
 */
#include "platform/host_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace rudoz::platform::io {

// Closes the old descriptor first and leaves o at -1 so that only one object ever closes it;
// self-move does nothing.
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

// O_CLOEXEC is always added and EINTR retried; on failure err takes errno and the File holds -1.
File File::Open(const std::string& path, int flags, int& err, const char* what, mode_t mode) {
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

// Reads until n bytes arrive or a read returns 0, so a short count means end of file; other errors
// give -1 with err set.
std::int64_t ReadSomeAt(int fd, std::int64_t offset, void* buffer, std::size_t n, int& err) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, p + done, n - done, offset + static_cast<std::int64_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return -1;
    }
    if (got == 0) break;  // the end of the file
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

bool ReadAt(int fd, std::int64_t offset, void* buffer, std::size_t n, int& err) {
  const std::int64_t got = ReadSomeAt(fd, offset, buffer, n, err);
  if (got < 0) return false;
  if (static_cast<std::size_t>(got) < n) {
    err = EIO;  // the file ended early
    return false;
  }
  return true;
}

std::int64_t File::ReadSomeAt(std::int64_t offset, void* buffer, std::size_t n, int& err) const {
  return io::ReadSomeAt(fd_, offset, buffer, n, err);
}

bool File::ReadAt(std::int64_t offset, void* buffer, std::size_t n, int& err) const {
  return io::ReadAt(fd_, offset, buffer, n, err);
}

bool File::WriteAt(std::int64_t offset, const void* data, std::size_t n, const char* what, int& err) {
  WritePoint point{WriteKind::Write, what, fd_, offset, data, n};
  if (int e = PassWritePoint(point)) {
    err = e;
    return false;
  }
  const auto* p = static_cast<const char*>(data);
  // pwrite may write less than asked, so pointer, count and offset advance until all n bytes are
  // written.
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
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    err = errno;
    return -1;
  }
  return st.st_size;
}

std::uint64_t File::Identity(int& err) const {
  struct statx sx {};
  if (::statx(fd_, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0) {
    err = errno;
    return 0;
  }
  // Mixes the inode with the birth time when one is reported; the final OR keeps a success from
  // ever returning 0, the failure value.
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
  // UTIME_OMIT leaves the access time as it is.
  timespec times[2] = {{0, UTIME_OMIT}, time};
  if (::futimens(fd_, times) != 0) {
    err = errno;
    return false;
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path, int* errOut) {
  int err = 0;
  auto fail = [&]() -> std::optional<std::string> {
    if (errOut) *errOut = err;
    return std::nullopt;
  };
  // Only regular files: a FIFO would block the reader for ever, a device never end.
  File file = File::Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, err);
  if (!file.is_open()) return fail();
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) {
    err = errno;
    return fail();
  }
  // O_NONBLOCK lets open return at once on a FIFO; this check then rejects it, giving EISDIR for a
  // folder and EINVAL otherwise.
  if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return fail();
  }
  const std::int64_t size = st.st_size;
  // The size is a hint: a file that grows or shrinks meanwhile is read to its end.
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  for (;;) {
    // The buffer grows by 4096 bytes when full, and the loop stops at the first read that falls
    // short. An empty file grows to 4096, reads 0 and ends as an empty string.
    if (done == bytes.size()) bytes.resize(bytes.size() + 4096);
    const std::int64_t got =
        file.ReadSomeAt(static_cast<std::int64_t>(done), bytes.data() + done, bytes.size() - done, err);
    if (got < 0) return fail();
    done += static_cast<std::size_t>(got);
    if (done < bytes.size()) break;
  }
  bytes.resize(done);
  return bytes;
}

namespace {

// "<name>.tmp-<pid>-<random>" beside the file; the process id tells whether its writer still runs.
std::string TempPrefix(const std::string& path) { return path + ".tmp-"; }

// One generator per thread, seeded once; each call returns 16 lowercase hex digits.
std::string RandomSuffix() {
  static thread_local std::mt19937_64 rng(
      std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng()));
  return buf;
}

// Removes the temporary files that a run killed half-way left beside `path`: only those whose
// process no longer lives, so that a writer at work keeps its file.
void RemoveStaleTemporaries(const std::string& path) {
  // "data/x.reg" scans "data" for "x.reg.tmp-"; a bare name scans "." and "/x.reg" scans "/".
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string prefix = TempPrefix(slash == std::string::npos ? path : path.substr(slash + 1));
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0) continue;
    long long pid = 0;
    bool digits = true;
    for (char c : rest.substr(0, dash)) {
      if (c < '0' || c > '9' || pid > 0x7FFFFFFF)
        digits = false;
      else
        pid = pid * 10 + (c - '0');
    }
    // Removed only when the pid part is positive digits and kill(pid, 0) fails with ESRCH; success
    // or EPERM means that process exists.
    if (!digits || pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
    int ignored = 0;
    RemoveFile(folder + "/" + std::string(name), "stale temporary file", ignored);
  }
  ::closedir(dir);
}

}  // namespace

bool KeepModeAndOwner(const std::string& original, const File& replacement, int& err) {
  struct stat st {};
  if (::stat(original.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;  // nothing to keep
    err = errno;
    return false;
  }
  WritePoint point{WriteKind::SetMode, "mode and owner", replacement.fd()};
  if (int e = PassWritePoint(point)) {
    err = e;
    return false;
  }
  // Permission bits are set after the owner change, because changing the owner may clear the
  // set-user-ID and set-group-ID bits.
  if (::fchown(replacement.fd(), st.st_uid, st.st_gid) != 0 || ::fchmod(replacement.fd(), st.st_mode & 07777) != 0) {
    err = errno;
    return false;
  }
  return true;
}

// A missing file counts as writable and leaves err untouched.
bool OwnerMayWrite(const std::string& path, int& err) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;  // a new file
  if (st.st_mode & S_IWUSR) return true;
  err = EACCES;
  return false;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, const char* what, int& err) {
  // A file its owner may not write is read-only to everyone here, root included.
  if (!OwnerMayWrite(path, err)) return false;
  RemoveStaleTemporaries(path);
  // A name nobody can foresee, made by this call alone and never through a link planted there.
  std::string tmp;
  File file;
  // Only EEXIST moves on to a new name, for up to eight tries; the file stays at mode 0600 until
  // KeepModeAndOwner runs.
  for (int attempt = 0; attempt < 8 && !file.is_open(); ++attempt) {
    tmp = TempPrefix(path) + std::to_string(::getpid()) + "-" + RandomSuffix();
    err = 0;
    file = File::Open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, err, what, 0600);
    if (!file.is_open() && err != EEXIST) return false;
  }
  if (!file.is_open()) return false;
  // Syncing before the rename keeps the name from ever pointing at unwritten data; on failure the
  // target stays as it was.
  bool ok = KeepModeAndOwner(path, file, err) && file.WriteAt(0, bytes.data(), bytes.size(), what, err) &&
            file.Sync(what, err);
  file.Close();
  ok = ok && RenameFile(tmp, path, what, err);
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable; the new file is in place whatever this answers.
  int ignored = 0;
  SyncFolderOf(path, ignored);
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

// O_EXCL refuses an existing target. Data moves in 1 MiB chunks at matching offsets; after a read,
// write or sync failure the partial copy is removed.
bool CopyFileExclusive(const std::string& from, const std::string& to, int& err) {
  File src = File::Open(from, O_RDONLY, err);
  if (!src.is_open()) return false;
  File dst = File::Open(to, O_WRONLY | O_CREAT | O_EXCL, err, "backup copy");
  if (!dst.is_open()) return false;
  std::vector<char> buffer(1 << 20);
  std::int64_t pos = 0;
  bool ok = true;
  for (;;) {
    const std::int64_t got = src.ReadSomeAt(pos, buffer.data(), buffer.size(), err);
    if (got < 0) {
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
  if (auto slash = path.find_last_of('/'); slash != std::string::npos)
    folder = slash == 0 ? "/" : path.substr(0, slash);
  File dir = File::Open(folder, O_RDONLY | O_DIRECTORY, err);
  if (!dir.is_open()) return false;
  return dir.Sync("folder", err);
}

// stat follows links, so a dangling link reads as absent.
bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The GNU strerror_r returns the text pointer, which may differ from buf; it is copied before buf
// goes out of scope.
std::string ErrorText(int err) {
  char buf[256];
  return std::string(strerror_r(err, buf, sizeof buf));
}

}  // namespace rudoz::platform::io
