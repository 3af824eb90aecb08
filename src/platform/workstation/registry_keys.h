#pragma once
// The keys of a registry file, indexed by their full paths without regard to case. Only the keys
// the file lists (and those the tool writes) are held, each with its own path once; a key that
// exists because a key below it is listed is found through the index. So memory grows with the
// file, not with the depth of its keys, and no step recurses per level.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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
    std::string path;               // as first written, without leading or trailing '\'
    std::vector<int> valueEntries;  // the file entry (line) of each value, in the order listed
    int headerEntry = -1;           // the key's own line; -1 when it has none yet
    std::size_t order = 0;          // keys are numbered as they are first written
    // Values the tool has set, by position: their lines hold them too, but a line read back may
    // differ from the data as given (a string without its terminator gets one).
    std::map<std::size_t, RegistryValue> setValues;

    // A value, last in the key. While the file is read, values are only collected; Finish then
    // indexes them, so that reading stays linear however many values a key holds.
    void AddValue(std::uint32_t hash, int entry);
    // Indexes the values collected, and merges values listed twice (foldedName(position): the
    // value's name in capitals): the later line wins, in the place of the first, as on import.
    template <typename FoldedName>
    void Finish(FoldedName&& foldedName);
    // The position of the value whose name hashes (FoldedHash) to hash and for which
    // same(position) holds, or npos.
    template <typename Same>
    std::size_t Lookup(std::uint32_t hash, Same&& same) const;

   private:
    struct Slot {
      std::uint32_t hash;
      std::uint32_t position;
    };
    void SortIndex();
    void DropMerged(std::vector<bool>& merged);

    // By hash, then position, once finished; in position order while values are collected.
    std::vector<Slot> index_;
    bool finished_ = false;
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

template <typename FoldedName>
void RegistryKeys::Key::Finish(FoldedName&& foldedName) {
  if (finished_) return;
  finished_ = true;
  SortIndex();
  std::vector<bool> merged;
  std::vector<std::pair<std::string, std::uint32_t>> names;  // of one run of equal hashes
  for (std::size_t run = 0; run < index_.size();) {
    std::size_t end = run + 1;
    while (end < index_.size() && index_[end].hash == index_[run].hash) ++end;
    if (end - run > 1) {
      // Names that share a hash are sorted, so that even many of them cost n log n.
      names.clear();
      for (std::size_t i = run; i < end; ++i) names.emplace_back(foldedName(index_[i].position), index_[i].position);
      std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::size_t first = 0;  // of the names equal to names[i]
      for (std::size_t i = 1; i < names.size(); ++i) {
        if (names[i].first != names[first].first) {
          first = i;
          continue;
        }
        if (merged.empty()) merged.assign(valueEntries.size(), false);
        merged[names[i].second] = true;
        // Positions ascend among equal names: the last line listed wins.
        valueEntries[names[first].second] = valueEntries[names[i].second];
      }
    }
    run = end;
  }
  if (!merged.empty()) DropMerged(merged);
}

template <typename Same>
std::size_t RegistryKeys::Key::Lookup(std::uint32_t hash, Same&& same) const {
  if (!finished_) {
    for (const Slot& slot : index_)
      if (slot.hash == hash && same(slot.position)) return slot.position;
    return std::string::npos;
  }
  auto it =
      std::lower_bound(index_.begin(), index_.end(), hash, [](const Slot& s, std::uint32_t h) { return s.hash < h; });
  for (; it != index_.end() && it->hash == hash; ++it)
    if (same(it->position)) return it->position;
  return std::string::npos;
}

}  // namespace rudoz::platform
