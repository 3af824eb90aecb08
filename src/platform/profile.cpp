/*
 * Reads and writes INI profile files on the host. Both calls load the whole file, split it into
 * lines that keep their byte ranges, and match section headers and keys without regard to case. A
 * read takes the first value of the key in the first matching section. A write replaces that key's
 * line, inserts the entry after the section's last non-blank line, or appends a new section, and
 * then replaces the whole file.
 */
#include "platform/profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/host_io.h"
#include "platform/ignore_case.h"

namespace rudoz::platform {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

struct Line {
  std::string_view text;           // without the line break
  std::size_t begin = 0, end = 0;  // the line's bytes in the file, its break included
};

// Each line's end includes its '\n', and a last line without a break ends at the file's size; for
// example, "a\nb" gives {"a",0,2} and {"b",2,3}, and an empty file gives no lines.
std::vector<Line> SplitLines(std::string_view file) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t nl = file.find('\n', at);
    const std::size_t end = nl == std::string_view::npos ? file.size() : nl + 1;
    lines.push_back({file.substr(at, (nl == std::string_view::npos ? file.size() : nl) - at), at, end});
    at = end;
  }
  return lines;
}

// A header is a trimmed line that starts with '[' and has some ']'; text after ']' is ignored, so
// "[ Main ] x" names "Main".
bool IsSection(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

bool IsKey(std::string_view line, std::string_view key, std::string_view* value = nullptr) {
  line = Trim(line);
  if (line.empty() || line.front() == ';') return false;
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos || !EqualsIgnoreCase(Trim(line.substr(0, eq)), key)) return false;
  if (value) *value = Trim(line.substr(eq + 1));
  return true;
}

// The value of the first occurrence of the key in the first matching section.
std::optional<std::string> Find(std::string_view file, std::string_view section, std::string_view key) {
  bool inside = false;
  for (const Line& l : SplitLines(file)) {
    std::string_view name;
    if (IsSection(l.text, name)) {
      // A later header ends the matching section, so a second section with the same name is never
      // searched.
      if (inside) return std::nullopt;
      inside = EqualsIgnoreCase(name, section);
      continue;
    }
    std::string_view value;
    if (inside && IsKey(l.text, key, &value)) {
      // One pair of matching quotes around the value is dropped, so 'abc' yields abc.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
  }
  return std::nullopt;
}

bool ReplaceAtomically(const std::string& path, const std::string& bytes) {
  int err = 0;
  return io::ReplaceFile(path, bytes, "profile", err);
}

}  // namespace

std::int32_t GetPrivateProfileInt(std::string_view section, std::string_view key, std::int32_t def,
                                  const std::string& hostPath) {
  auto file = io::ReadWholeFile(hostPath);
  if (!file) return def;
  auto value = Find(*file, section, key);
  if (!value) return def;
  std::int64_t n = 0;
  std::size_t i = 0;
  bool negative = false;
  // Digits are read up to the first non-digit and saturate at INT32_MAX; a leading '-' yields 0,
  // and "12ab" yields 12.
  if (i < value->size() && ((*value)[i] == '-' || (*value)[i] == '+')) negative = (*value)[i++] == '-';
  for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i) {
    n = n * 10 + ((*value)[i] - '0');
    if (n > INT32_MAX) n = INT32_MAX;
  }
  return negative ? 0 : static_cast<std::int32_t>(n);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& hostPath) {
  std::string file;
  if (auto existing = io::ReadWholeFile(hostPath)) {
    file = std::move(*existing);
  } else if (::access(hostPath.c_str(), F_OK) == 0) {
    return false;  // there, but unreadable: never overwrite what cannot be kept
  }
  const std::string entry = std::string(key) + "=" + std::string(value);
  // New files, and files that already contain a CR LF, get CR LF breaks; all other files get LF.
  const std::string lineBreak = file.find("\r\n") != std::string::npos || file.empty() ? "\r\n" : "\n";
  const std::vector<Line> lines = SplitLines(file);
  std::optional<std::size_t> sectionAt, insertAt;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (IsSection(lines[i].text, name)) {
      // Only the first matching section is edited, and the scan stops at the next header after it.
      if (sectionAt) break;
      if (EqualsIgnoreCase(name, section)) {
        sectionAt = i;
        insertAt = lines[i].end;
      }
      continue;
    }
    if (!sectionAt) continue;
    if (IsKey(lines[i].text, key)) {
      std::string out = file.substr(0, lines[i].begin) + entry + lineBreak + file.substr(lines[i].end);
      return ReplaceAtomically(hostPath, out);
    }
    // insertAt follows the last non-blank line, so the new entry goes before any blank lines at
    // the section's end.
    if (!Trim(lines[i].text).empty()) insertAt = lines[i].end;
  }
  std::string out;
  if (sectionAt) {
    std::string before = file.substr(0, *insertAt);
    // A last line without a break gets one first, so the entry starts on its own line.
    if (!before.empty() && before.back() != '\n') before += lineBreak;
    out = before + entry + lineBreak + file.substr(*insertAt);
  } else {
    out = file;
    if (!out.empty() && out.back() != '\n') out += lineBreak;
    out += "[" + std::string(section) + "]" + lineBreak + entry + lineBreak;
  }
  return ReplaceAtomically(hostPath, out);
}

}  // namespace rudoz::platform
