/*
 * Splits text into lines, and opens or loads a text file that another process may hold open.
 * OpenTextFileWithRetries tries a shared open up to kLoadTextFileAttempts times, calling
 * PauseMilliseconds after each failed attempt. LoadTextFile reads the whole opened file into
 * memory and splits it with SplitTextLines.
 */
#include "dblog/text_file.h"

#include <cstring>
#include <new>

#include "dblog/pause.h"
#include "platform/platform.h"

namespace rudoz {

TStringList SplitTextLines(std::string_view text) {
  // The text ends at the first NUL, so "a\0b" gives the single line "a".
  if (const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size()))
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  TStringList lines;
  std::size_t start = 0;
  const std::size_t n = text.size();
  // A trailing break adds no empty line: "a\r\n" gives one line, while "a\r\n\r\n" gives "a" and
  // "".
  while (start < n) {
    std::size_t i = start;
    while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF, CR alone and LF alone each end one line.
    if (i < n && text[i] == '\r') {
      ++i;
      if (i < n && text[i] == '\n') ++i;
    } else if (i < n) {
      ++i;
    }
    start = i;
  }
  return lines;
}

std::unique_ptr<platform::IReadFile> OpenTextFileWithRetries(const std::string& path, unsigned pauseMilliseconds) {
  if (path.empty()) return nullptr;
  for (int attempt = 0; attempt < kLoadTextFileAttempts; ++attempt) {
    std::unique_ptr<platform::IReadFile> file;
    if (platform::Files().OpenShared(path, file) == platform::ERROR_SUCCESS && file) return file;
    // The pause also follows the last failed attempt, so a file that never opens costs every
    // attempt's pause.
    PauseMilliseconds(pauseMilliseconds);
  }
  return nullptr;
}

bool LoadTextFile(const std::string& path, TStringList& lines, unsigned pauseMilliseconds) {
  std::unique_ptr<platform::IReadFile> file = OpenTextFileWithRetries(path, pauseMilliseconds);
  if (!file) return false;
  try {
    const std::uint64_t size = file->Size();
    // A size larger than a std::string can hold fails at once, before the cast to size_t could cut
    // it short.
    if (size > std::string().max_size()) return false;
    std::string content(static_cast<std::size_t>(size), '\0');
    // The string is cut to the count Read returns, so a short read leaves no trailing NULs.
    content.resize(file->Read(content.data(), content.size()));
    lines = SplitTextLines(content);
    return true;
  } catch (const std::bad_alloc&) {
    // A file larger than the memory the process can have cannot be read on any attempt.
    return false;
  }
}

}  // namespace rudoz
