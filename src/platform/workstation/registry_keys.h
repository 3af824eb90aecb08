#pragma once
// The keys of a registry file, indexed by their full paths without regard to case. Only the keys
// the file lists (and those the tool writes) are held, each with its own path once; a key that
// exists because a key below it is listed is found through the index. So memory grows with the
// file, not with the depth of its keys, and no step recurses per level.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/win_types.h"

namespace rudoz::platform {

struct RegistryValue {
  std::string name;  // Windows-1252; empty for the default value
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;  // as Windows keeps it: string types in UTF-16LE
};

class RegistryKeys {
 public:
  struct Key {
    std::string path;  // as first written, without leading or trailing '\'
    std::vector<RegistryValue> values;
    std::vector<int> valueEntries;  // the file entry (line) of each value, -1 when none yet
    int headerEntry = -1;           // the key's own line; -1 when it has none yet
    std::size_t order = 0;          // keys are numbered as they are first written

    const RegistryValue* FindValue(std::string_view name) const;
    // Adds a value, or replaces the one of the same name (letter case ignored) in its place.
    // Returns its position in values.
    std::size_t PutValue(RegistryValue value, int entry);
    // The position of the value named so, or npos.
    std::size_t IndexOf(std::string_view name) const;

   private:
    std::unordered_map<std::string, std::size_t> index_;  // folded name -> position
  };

  // The key at a path, added (without its ancestors) when it is not held yet.
  Key& Ensure(std::string_view path);
  // The key held at exactly this path, or nullptr.
  const Key* Find(std::string_view path) const;
  // Held, or a key below it is.
  bool Exists(std::string_view path) const;
  // Names of the direct subkeys, each as first written, alphabetical ignoring case.
  std::vector<std::string> SubKeys(std::string_view path) const;

  // Every key held, in no particular order.
  template <typename F>
  void ForEach(F&& f) {
    for (auto& [folded, key] : keys_) f(key);
  }

 private:
  std::map<std::string, Key, std::less<>> keys_;  // folded full path -> key
};

// Canonical form of a key path for look-ups: short root names expanded, leading and trailing
// backslashes dropped, letters folded to upper case (Windows-1252 aware).
std::string FoldKeyPath(std::string_view path);

}  // namespace rudoz::platform
