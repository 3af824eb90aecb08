#include "dblog/startup_error_scan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "dblog/server_logs.h"
#include "platform/host_io.h"

namespace rudoz {

namespace {

constexpr std::size_t kScanChunk = 1 << 20;

// The text's length: the bytes before the first NUL, reading the file once front to back.
bool TextLength(platform::IReadFile& file, std::uint64_t& length) {
  const std::uint64_t size = file.Size();
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kScanChunk]);
  if (!buffer) return false;
  length = 0;
  while (length < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kScanChunk, size - length));
    const std::size_t got = file.Read(buffer.get(), want);
    if (got == 0) break;  // the file shrank: its text ends here
    if (const void* nul = std::memchr(buffer.get(), '\0', got)) {
      length += static_cast<std::uint64_t>(static_cast<const char*>(nul) - buffer.get());
      return true;
    }
    length += got;
  }
  return true;
}

// Walks the lines of the text [0, length) from the last to the first, as FindStartupError walks
// a list of lines. Only the tail that the walk has reached is held in memory: it grows towards
// the front in chunks, and what lies after the current line is dropped when it grows.
class BackwardLineWalk {
 public:
  BackwardLineWalk(int fd, std::uint64_t length) : fd_(fd), length_(length), base_(length), top_(length) {}

  // FindStartupError over the text; false when the file could not be read.
  bool Find(std::string& result) {
    result.clear();
    if (length_ == 0) return true;  // no lines
    std::uint64_t lineEnd = length_;
    // A break at the very end ends the last line and adds no line of its own.
    if (!Cover(lineEnd - 1)) return false;
    if (At(lineEnd - 1) == '\n') {
      --lineEnd;
      if (lineEnd > 0) {
        if (!Cover(lineEnd - 1)) return false;
        if (At(lineEnd - 1) == '\r') --lineEnd;
      }
    } else if (At(lineEnd - 1) == '\r') {
      --lineEnd;
    }
    while (true) {
      // The line starts just after the nearest break before its end.
      std::uint64_t start = lineEnd;
      while (true) {
        const char* data = buffer_.data();
        while (start > base_ && data[start - base_ - 1] != '\n' && data[start - base_ - 1] != '\r') --start;
        if (start > base_ || base_ == 0) break;
        if (!Grow(lineEnd)) return false;
      }
      const std::string_view line(buffer_.data() + (start - base_), static_cast<std::size_t>(lineEnd - start));
      if (IsLogErrorLine(line)) {
        result.assign(line);
        return true;
      }
      if (IsLogStartLine(line) || start == 0) return true;
      // Step back over the break before the line; CR LF is one break.
      lineEnd = start - 1;
      if (At(lineEnd) == '\n' && lineEnd > 0) {
        if (!Cover(lineEnd - 1)) return false;
        if (At(lineEnd - 1) == '\r') --lineEnd;
      }
    }
  }

 private:
  char At(std::uint64_t pos) const { return buffer_[static_cast<std::size_t>(pos - base_)]; }

  // Makes the buffer reach down to pos.
  bool Cover(std::uint64_t pos) {
    while (pos < base_)
      if (!Grow(top_)) return false;
    return true;
  }

  // Reads the chunk before base_ into the front of the buffer, keeping [base_, keepEnd).
  bool Grow(std::uint64_t keepEnd) {
    const std::uint64_t newBase = base_ > chunk_ ? base_ - chunk_ : 0;
    const std::size_t front = static_cast<std::size_t>(base_ - newBase);
    const std::size_t kept = static_cast<std::size_t>(keepEnd - base_);
    try {
      std::string grown(front + kept, '\0');
      if (kept > 0) std::memcpy(grown.data() + front, buffer_.data(), kept);
      // A short read means the file changed under us.
      int err = 0;
      if (!platform::io::ReadAt(fd_, static_cast<std::int64_t>(newBase), grown.data(), front, err)) return false;
      buffer_.swap(grown);
    } catch (const std::bad_alloc&) {
      return false;
    }
    base_ = newBase;
    top_ = keepEnd;
    if (chunk_ < kMaxChunk) chunk_ *= 2;
    return true;
  }

  static constexpr std::uint64_t kMaxChunk = std::uint64_t{1} << 26;
  int fd_;
  std::uint64_t length_;
  std::string buffer_;  // the bytes [base_, top_) of the text
  std::uint64_t base_;
  std::uint64_t top_;
  std::uint64_t chunk_ = 64 * 1024;
};

}  // namespace

std::string ScanStartupError(platform::IReadFile& file) {
  const int fd = file.NativeHandle();
  if (fd < 0) {
    // No host file to read at offsets: read the whole text and split it.
    const std::uint64_t size = file.Size();
    try {
      std::string content(static_cast<std::size_t>(size), '\0');
      content.resize(file.Read(content.data(), content.size()));
      return FindStartupError(SplitTextLines(content));
    } catch (const std::bad_alloc&) {
      return {};
    }
  }
  std::uint64_t length = 0;
  if (!TextLength(file, length)) return {};
  std::string result;
  BackwardLineWalk walk(fd, length);
  if (!walk.Find(result)) return {};
  return result;
}

}  // namespace rudoz
