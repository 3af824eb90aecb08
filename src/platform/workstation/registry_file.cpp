#include "platform/workstation/registry_file.h"

#include <algorithm>

#include "platform/cp1252.h"
#include "platform/utf16.h"

namespace rudoz::platform {

std::vector<std::uint8_t> AnsiData(const RegistryValue& value) {
  if (!IsRegistryStringType(value.type)) return value.data;
  const std::string ansi = cp1252::FromUtf16(Utf16FromLe(value.data));
  return {ansi.begin(), ansi.end()};
}

std::string StoredText(const RegistryValue& value) {
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return {};
  std::u16string text = Utf16FromLe(value.data);
  if (auto nul = text.find(char16_t(0)); nul != std::u16string::npos) text.resize(nul);
  return cp1252::FromUtf16(text);
}

bool RegistryFile::KeyExists(std::string_view path) const { return keys_.Exists(path); }

std::vector<std::string> RegistryFile::SubKeys(std::string_view path) const { return keys_.SubKeys(path); }

const RegistryValue* RegistryFile::FindValue(std::string_view keyPath, std::string_view name) const {
  const RegistryKeys::Key* k = keys_.Find(keyPath);
  return k ? k->FindValue(name) : nullptr;
}

std::vector<const RegistryValue*> RegistryFile::Values(std::string_view keyPath) const {
  std::vector<const RegistryValue*> out;
  if (const RegistryKeys::Key* k = keys_.Find(keyPath))
    for (const RegistryValue& v : k->values) out.push_back(&v);
  return out;
}

void RegistryFile::InsertEntry(int at, std::string text) {
  entries_.insert(entries_.begin() + at, Entry{std::move(text)});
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
      std::string& last = entries_.back().text;
      if (last.empty() || last.back() != '\n') last += eol_;
    }
    entries_.push_back({eol_});
    entries_.push_back({"[" + cp1252::ToUtf8(key.path) + "]" + eol_});
    key.headerEntry = static_cast<int>(entries_.size()) - 1;
  }
  if (const std::size_t i = key.IndexOf(name); i != std::string::npos) {
    RegistryValue& value = key.values[i];
    value.type = type;
    value.data = std::move(data);
    entries_[static_cast<std::size_t>(key.valueEntries[i])].text = FormatValueLine(value);
    return;
  }
  // A new value goes right after the key's last value (or its header), so comments and the
  // blank line that close the key's block stay where they are.
  int after = key.headerEntry;
  for (int e : key.valueEntries) after = std::max(after, e);
  std::string& prev = entries_[static_cast<std::size_t>(after)].text;
  if (prev.empty() || prev.back() != '\n') prev += eol_;
  RegistryValue v{std::string(name), type, std::move(data)};
  std::string text = FormatValueLine(v);
  InsertEntry(after + 1, std::move(text));
  key.PutValue(std::move(v), after + 1);
}

}  // namespace rudoz::platform
