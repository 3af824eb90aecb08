/*
 * Answers queries on a parsed registry export and applies edits to it while keeping every
 * untouched line as read. Each entry is one physical line: either a slice of text_ or a string in
 * edits_, and EntryText resolves both. A value's data are parsed again from its line on each read,
 * unless SetValue stored the value in the key's setValues. Edits copy a line into edits_ once
 * (EditEntry), append lines (AddEntry) or insert them (InsertEntry), which shifts every key's
 * entry numbers so they keep pointing at the same lines.
 */
#include "platform/workstation/registry_file.h"

#include <algorithm>

#include "platform/cp1252.h"
#include "platform/ignore_case.h"
#include "platform/utf16.h"
#include "platform/workstation/registry_value_line.h"

namespace rudoz::platform {

std::vector<std::uint8_t> AnsiData(const RegistryValue& value) {
  if (!IsRegistryStringType(value.type)) return value.data;
  // String types go from UTF-16LE to Windows-1252, terminators included; every other type is
  // returned as stored.
  const std::string ansi = cp1252::FromUtf16(Utf16FromLe(value.data));
  return {ansi.begin(), ansi.end()};
}

std::string StoredText(const RegistryValue& value) {
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return {};
  std::u16string text = Utf16FromLe(value.data);
  // Only the text before the first NUL is kept: stored "ab\0" gives "ab".
  if (auto nul = text.find(char16_t(0)); nul != std::u16string::npos) text.resize(nul);
  return cp1252::FromUtf16(text);
}

bool RegistryFile::KeyExists(std::string_view path) const { return keys_.Exists(path); }

std::vector<std::string> RegistryFile::SubKeys(std::string_view path) const { return keys_.SubKeys(path); }

std::string_view RegistryFile::EntryText(std::size_t i) const {
  const Entry& e = entries_[i];
  // A line the tool wrote (edit >= 0) comes from edits_; offset and length are then not looked at.
  if (e.edit >= 0) return edits_[static_cast<std::size_t>(e.edit)];
  return std::string_view(text_).substr(e.offset, e.length);
}

std::string& RegistryFile::EditEntry(std::size_t i) {
  Entry& e = entries_[i];
  // The line is copied into edits_ only the first time, so later calls return that same string and
  // successive appends to one line add up.
  if (e.edit < 0) {
    edits_.emplace_back(EntryText(i));
    e.edit = static_cast<std::int32_t>(edits_.size() - 1);
  }
  return edits_[static_cast<std::size_t>(e.edit)];
}

void RegistryFile::AddEntry(std::string text) {
  edits_.push_back(std::move(text));
  // Offset and length stay 0 because edit >= 0 makes EntryText read from edits_.
  entries_.push_back(Entry{0, 0, static_cast<std::int32_t>(edits_.size() - 1)});
}

std::size_t RegistryFile::FindValueIn(const RegistryKeys::Key& key, std::string_view name) const {
  // The hash only narrows the candidates: each one's name is read again from its line and compared
  // without regard to case, using the same format the parser used.
  return key.Lookup(FoldedHash(name), [&](std::size_t position) {
    std::string stored;
    ReadValueLines(EntryText(static_cast<std::size_t>(key.valueEntries[position])),
                   {version5_, encoding_ == Encoding::Ansi}, stored, nullptr);
    return EqualsIgnoreCase(stored, name);
  });
}

RegistryValue RegistryFile::ValueAt(const RegistryKeys::Key& key, std::size_t position) const {
  // A value the tool set is returned as given, because its line read back may differ from it, for
  // example by a terminator added to a string.
  if (auto set = key.setValues.find(position); set != key.setValues.end()) return set->second;
  RegistryValue value;
  std::string name;
  ReadValueLines(EntryText(static_cast<std::size_t>(key.valueEntries[position])),
                 {version5_, encoding_ == Encoding::Ansi}, name, &value);
  return value;
}

std::optional<RegistryValue> RegistryFile::FindValue(std::string_view keyPath, std::string_view name) const {
  const RegistryKeys::Key* k = keys_.Find(keyPath);
  if (!k) return std::nullopt;
  const std::size_t i = FindValueIn(*k, name);
  // Lookup reports a missing value as npos.
  if (i == std::string::npos) return std::nullopt;
  return ValueAt(*k, i);
}

std::vector<RegistryValue> RegistryFile::Values(std::string_view keyPath) const {
  std::vector<RegistryValue> out;
  if (const RegistryKeys::Key* k = keys_.Find(keyPath)) {
    out.reserve(k->valueEntries.size());
    for (std::size_t i = 0; i < k->valueEntries.size(); ++i) out.push_back(ValueAt(*k, i));
  }
  return out;
}

void RegistryFile::InsertEntry(int at, std::string text) {
  edits_.push_back(std::move(text));
  entries_.insert(entries_.begin() + at, Entry{0, 0, static_cast<std::int32_t>(edits_.size() - 1)});
  // Every key's header and value entry numbers at or after the insertion point move up by one. For
  // example, a value on entry 5 becomes entry 6 when a line is inserted at 5.
  keys_.ForEach([at](RegistryKeys::Key& key) {
    if (key.headerEntry >= at) ++key.headerEntry;
    for (int& e : key.valueEntries)
      if (e >= at) ++e;
  });
}

void RegistryFile::SetValue(std::string_view keyPath, std::string_view name, DWORD type,
                            std::vector<std::uint8_t> data) {
  RegistryKeys::Key& key = keys_.Ensure(keyPath);
  if (key.headerEntry < 0) {
    // A key that has no line of its own yet gets one at the end of the file.
    if (!entries_.empty()) {
      const std::string_view last = EntryText(entries_.size() - 1);
      // Without this line end, the blank line and the key line would run on from the file's last
      // line.
      if (last.empty() || last.back() != '\n') EditEntry(entries_.size() - 1) += eol_;
    }
    AddEntry(eol_);
    AddEntry("[" + cp1252::ToUtf8(key.path) + "]" + eol_);
    key.headerEntry = static_cast<int>(entries_.size()) - 1;
  }
  if (const std::size_t i = FindValueIn(key, name); i != std::string::npos) {
    // An existing value's line is rewritten where it stands, and no entry numbers change.
    RegistryValue value = ValueAt(key, i);  // keeps the name as first written
    value.type = type;
    value.data = std::move(data);
    EditEntry(static_cast<std::size_t>(key.valueEntries[i])) = FormatValueLine(value);
    key.setValues[i] = std::move(value);
    return;
  }
  // A new value goes right after the key's last value (or its header), so comments and the
  // blank line that close the key's block stay where they are.
  int after = key.headerEntry;
  // The insertion point is the greatest of the header and value entries: with the header on 10 and
  // values on 11 and 12, the new line goes to 13.
  for (int e : key.valueEntries) after = std::max(after, e);
  const std::string_view prev = EntryText(static_cast<std::size_t>(after));
  // The line before may be the file's last, without a line end.
  if (prev.empty() || prev.back() != '\n') EditEntry(static_cast<std::size_t>(after)) += eol_;
  RegistryValue v{std::string(name), type, std::move(data)};
  InsertEntry(after + 1, FormatValueLine(v));
  // InsertEntry has already shifted the later lines, so after + 1 is now the new value's line.
  key.AddValue(FoldedHash(v.name), after + 1);
  // AddValue made the new value the last position, so it is stored under that position.
  key.setValues[key.valueEntries.size() - 1] = std::move(v);
}

}  // namespace rudoz::platform
