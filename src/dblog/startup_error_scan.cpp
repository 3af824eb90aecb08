#include "dblog/startup_error_scan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "dblog/server_logs.h"
#include "platform/host_io.h"

namespace rudoz {

namespace {

// The longest text a start line is recognised by; a long line is searched in overlapping pieces.
constexpr std::size_t kLongestMarker =
    std::max(std::string_view("Database server started at").size(), std::string_view("Running on Windows").size());

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// The text [0, length) of a host file read through a window of chunk bytes that moves towards
// the front as the walk goes back.
class BackwardText {
 public:
  BackwardText(int fd, char* window, std::size_t chunk) : fd_(fd), window_(window), chunk_(chunk) {}

  // The byte at pos; false when the file could not be read there.
  bool At(std::uint64_t pos, char& c) {
    if (pos < lo_ || pos >= hi_) {
      hi_ = pos + 1;
      lo_ = hi_ > chunk_ ? hi_ - chunk_ : 0;
      int err = 0;
      if (!platform::io::ReadAt(fd_, static_cast<std::int64_t>(lo_), window_, static_cast<std::size_t>(hi_ - lo_),
                                err)) {
        lo_ = hi_ = 0;
        return false;  // a short read: the file changed under us
      }
    }
    c = window_[pos - lo_];
    return true;
  }

  // Reads [from, from + n) into buffer, from the window when it holds them.
  bool Read(std::uint64_t from, char* buffer, std::size_t n) {
    if (from >= lo_ && from + n <= hi_) {
      std::memcpy(buffer, window_ + (from - lo_), n);
      return true;
    }
    int err = 0;
    return platform::io::ReadAt(fd_, static_cast<std::int64_t>(from), buffer, n, err);
  }

 private:
  int fd_;
  char* window_;
  std::size_t chunk_;
  std::uint64_t lo_ = 0;
  std::uint64_t hi_ = 0;
};

enum class LineKind { Other, Error, Start, Unreadable };

// What the line [start, end) is, reading it in pieces of at most `piece` bytes that overlap by
// the longest marker, so that a marker across two pieces is found.
LineKind ClassifyLine(BackwardText& text, std::uint64_t start, std::uint64_t end, char* buffer, std::size_t piece) {
  if (end - start >= 2) {
    char head[2];
    if (!text.Read(start, head, 2)) return LineKind::Unreadable;
    if (IsLogErrorLine(std::string_view(head, 2))) return LineKind::Error;
  }
  for (std::uint64_t from = start;;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece, end - from));
    if (!text.Read(from, buffer, n)) return LineKind::Unreadable;
    if (IsLogStartLine(std::string_view(buffer, n))) return LineKind::Start;
    if (from + n == end) return LineKind::Other;
    from += n - (kLongestMarker - 1);
  }
}

// The text's length: the bytes before the first NUL, reading the file once front to back.
bool TextLength(platform::IReadFile& file, char* buffer, std::size_t chunk, std::uint64_t& length) {
  const std::uint64_t size = file.Size();
  length = 0;
  while (length < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size - length));
    const std::size_t got = file.Read(buffer, want);
    if (got == 0) break;  // the file shrank: its text ends here
    if (const void* nul = std::memchr(buffer, '\0', got)) {
      length += static_cast<std::uint64_t>(static_cast<const char*>(nul) - buffer);
      return true;
    }
    length += got;
  }
  return true;
}

// FindStartupError over the text [0, length), walking its lines from the last to the first as
// FindStartupError walks a list of lines.
std::optional<std::string> WalkBack(BackwardText& text, std::uint64_t length, char* lineBuffer, std::size_t chunk,
                                    std::size_t longestResult) {
  if (length == 0) return std::string();  // no lines
  std::uint64_t lineEnd = length;
  char c;
  // A break at the very end ends the last line and adds no line of its own; CR LF is one break.
  if (!text.At(lineEnd - 1, c)) return std::nullopt;
  if (IsBreak(c)) {
    --lineEnd;
    char before;
    if (c == '\n' && lineEnd > 0) {
      if (!text.At(lineEnd - 1, before)) return std::nullopt;
      if (before == '\r') --lineEnd;
    }
  }
  for (;;) {
    // The line starts just after the nearest break before its end.
    std::uint64_t start = lineEnd;
    while (start > 0) {
      if (!text.At(start - 1, c)) return std::nullopt;
      if (IsBreak(c)) break;
      --start;
    }
    switch (ClassifyLine(text, start, lineEnd, lineBuffer, chunk)) {
      case LineKind::Unreadable:
        return std::nullopt;
      case LineKind::Error: {
        const std::uint64_t n = lineEnd - start;
        if (n > longestResult) return std::nullopt;
        std::string line;
        try {
          line.resize(static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
          return std::nullopt;
        }
        if (!text.Read(start, line.data(), line.size())) return std::nullopt;
        return line;
      }
      case LineKind::Start:
        return std::string();
      case LineKind::Other:
        break;
    }
    if (start == 0) return std::string();
    // Step back over the break before the line; CR LF is one break.
    lineEnd = start - 1;
    if (!text.At(lineEnd, c)) return std::nullopt;
    if (c == '\n' && lineEnd > 0) {
      char before;
      if (!text.At(lineEnd - 1, before)) return std::nullopt;
      if (before == '\r') --lineEnd;
    }
  }
}

}  // namespace

std::optional<std::string> ScanStartupError(platform::IReadFile& file, std::size_t memoryBudget) {
  // Two chunks (the window and a piece of the line being looked at) take half the budget; the
  // error line found may take the other half.
  const std::size_t chunk = std::min<std::size_t>(memoryBudget / 4, std::size_t{1} << 20);
  const std::size_t longestResult = memoryBudget / 2;
  if (chunk < 2 * kLongestMarker) return std::nullopt;
  const int fd = file.NativeHandle();
  if (fd < 0) {
    // No host file to read at offsets: the whole text must fit.
    const std::uint64_t size = file.Size();
    if (size > longestResult) return std::nullopt;
    try {
      std::string content(static_cast<std::size_t>(size), '\0');
      content.resize(file.Read(content.data(), content.size()));
      return FindStartupError(SplitTextLines(content));
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }
  std::unique_ptr<char[]> buffers(new (std::nothrow) char[2 * chunk]);
  if (!buffers) return std::nullopt;
  std::uint64_t length = 0;
  if (!TextLength(file, buffers.get(), chunk, length)) return std::nullopt;
  BackwardText text(fd, buffers.get(), chunk);
  return WalkBack(text, length, buffers.get() + chunk, chunk, longestResult);
}

}  // namespace rudoz
