/*
 * Parses INI text line by line into sections kept in file order, each with its entries and the
 * line numbers of those entries. Lookups match section and key without regard to case and stop at
 * the first hit, so a repeated key keeps its first value. A repeated section header reopens the
 * existing section instead of adding another. Load reads the host file whole and hands it to
 * Parse, turning an unreadable file into a WorkstationError.
 */
#include "platform/ini_file.h"

#include "platform/errors.h"
#include "platform/host_io.h"
#include "platform/ignore_case.h"
#include "platform/text.h"

namespace rudoz::platform {
IniFile IniFile::Parse(std::string_view text, const std::string& file) {
  IniFile ini;
  // A UTF-8 byte order mark is dropped so that a first section header still starts with '['.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Sec* current = nullptr;
  int lineNo = 0;
  std::size_t start = 0;
  // Using <= lets a last line without a line break, or an empty text, still be read once; start is
  // then pushed past the end to stop.
  while (start <= text.size()) {
    // CR, LF and CR LF each end a line, as Windows' profile reader reads them.
    const std::size_t nl = text.find_first_of("\r\n", start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    ++lineNo;
    if (nl == std::string_view::npos)
      start = text.size() + 1;
    else
      start = nl + (text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n' ? 2 : 1);
    std::string_view t = TrimBlanks(line);
    if (t.empty() || t.front() == ';' || t.front() == '#') continue;
    auto fail = [&](const std::string& what) {
      throw WorkstationError(file + ", line " + std::to_string(lineNo) + ": " + what);
    };
    if (t.front() == '[') {
      std::size_t close = t.find(']');
      if (close == std::string_view::npos) fail("section line without closing ']'");
      std::string_view rest = TrimBlanks(t.substr(close + 1));
      if (!rest.empty() && rest.front() != ';') fail("unexpected text after the section name");
      std::string name(TrimBlanks(t.substr(1, close - 1)));
      current = nullptr;
      for (Sec& s : ini.sections_)
        if (EqualsIgnoreCase(s.name, name)) current = &s;
      if (!current) {
        ini.sections_.push_back({name, {}});
        // The pointer into sections_ may be invalidated by a later push_back, but that only
        // happens on a section line, which always reassigns current first.
        current = &ini.sections_.back();
      }
      continue;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) fail("expected 'key=value', a [section] or a ';' comment");
    if (!current) fail("key outside any [section]");
    std::string key(TrimBlanks(t.substr(0, eq)));
    if (key.empty()) fail("key without a name");
    std::string_view value = TrimBlanks(t.substr(eq + 1));
    // A ';' after the value starts a comment, as in the examples of the contract.
    std::size_t semi = value.find(';');
    // A ';' starts a comment only when a blank precedes it or it opens the value: "a;b" stays
    // whole, "x ;c" becomes "x", and "=;c" gives an empty value.
    while (semi != std::string_view::npos && semi > 0 && value[semi - 1] != ' ' && value[semi - 1] != '\t')
      semi = value.find(';', semi + 1);
    if (semi != std::string_view::npos) value = TrimBlanks(value.substr(0, semi));
    // The quotes are stripped once, after the comment is cut, so a value of " a " keeps its inner
    // blanks.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    current->entries.emplace_back(key, std::string(value));
    // lines stays parallel to entries, index for index, which LineOf relies on.
    current->lines.push_back(lineNo);
  }
  return ini;
}

IniFile IniFile::Load(const std::string& hostPath, const std::string& displayName) {
  auto bytes = io::ReadWholeFile(hostPath);
  if (!bytes) throw WorkstationError(displayName + ": cannot be read");
  return Parse(*bytes, displayName);
}

const IniFile::Sec* IniFile::Find(std::string_view section) const {
  for (const Sec& s : sections_)
    if (EqualsIgnoreCase(s.name, section)) return &s;
  return nullptr;
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
  if (const Sec* s = Find(section))
    for (const auto& [k, v] : s->entries)
      if (EqualsIgnoreCase(k, key)) return true;
  return false;
}

std::string IniFile::Get(std::string_view section, std::string_view key, std::string_view def) const {
  if (const Sec* s = Find(section))
    for (const auto& [k, v] : s->entries)
      if (EqualsIgnoreCase(k, key)) return v;
  return std::string(def);
}

int IniFile::LineOf(std::string_view section, std::string_view key) const {
  if (const Sec* s = Find(section))
    for (std::size_t i = 0; i < s->entries.size(); ++i)
      if (EqualsIgnoreCase(s->entries[i].first, key)) return s->lines[i];
  return 0;
}

std::vector<std::pair<std::string, std::string>> IniFile::Section(std::string_view section) const {
  if (const Sec* s = Find(section)) return s->entries;
  return {};
}

}  // namespace rudoz::platform
