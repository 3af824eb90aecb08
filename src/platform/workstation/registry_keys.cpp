/*
 * Folds key paths into the canonical form used as map keys, and maintains each key's index of
 * value-name hashes. While a file is read, slots (hash, position) are only appended; Finish sorts
 * them with SortIndex, and DropMerged removes duplicates and renumbers positions. After that,
 * AddValue keeps the index sorted. Exists and SubKeys rely on the map's order: every folded path
 * below a key starts with that key's path plus '\' and forms a single contiguous range.
 */
#include "platform/workstation/registry_keys.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/ignore_case.h"

namespace rudoz::platform {
namespace {

// For example, "\HKLM\SOFTWARE\" becomes "HKLM\SOFTWARE".
std::string_view StripBackslashes(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

// The component of a path at a position (0 is the root key's name).
std::string_view Component(std::string_view path, std::size_t index) {
  // Component("A\B\C", 1) drops "A\" and returns "B". Once no '\' remains, find gives npos, whose
  // + 1 wraps to 0, so nothing more is removed.
  for (; index > 0; --index) path.remove_prefix(std::min(path.size(), path.find('\\') + 1));
  return path.substr(0, path.find('\\'));
}

}  // namespace

std::string FoldKeyPath(std::string_view path) {
  std::string folded = FoldCase(StripBackslashes(path));
  auto replaceRoot = [&](std::string_view shortName, std::string_view longName) {
    // Case is folded before this check, so "hklm\x" is expanded too. The boundary test leaves
    // "HKLMX" as it is.
    if (folded.size() >= shortName.size() && folded.compare(0, shortName.size(), shortName) == 0 &&
        (folded.size() == shortName.size() || folded[shortName.size()] == '\\'))
      folded = std::string(longName) + folded.substr(shortName.size());
  };
  replaceRoot("HKLM", "HKEY_LOCAL_MACHINE");
  replaceRoot("HKCR", "HKEY_CLASSES_ROOT");
  return folded;
}

void RegistryKeys::Key::AddValue(std::uint32_t hash, int entry) {
  if (valueEntries.size() >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("too many values in one key");
  // The new position is the count of values before it, which is why the count must fit in 32 bits.
  const Slot slot{hash, static_cast<std::uint32_t>(valueEntries.size())};
  valueEntries.push_back(entry);
  // Before Finish, the index is in position order; afterwards it is sorted by hash.
  if (!finished_) {
    index_.push_back(slot);
    return;
  }
  // The newest position is the greatest: it goes last among its hash.
  auto it =
      std::upper_bound(index_.begin(), index_.end(), hash, [](std::uint32_t h, const Slot& s) { return h < s.hash; });
  index_.insert(it, slot);
}

// A stable sort by hash, linear in the number of values: four passes of a byte each.
void RegistryKeys::Key::SortIndex() {
  // Small indexes are stable-sorted directly. Larger ones take four stable counting passes, lowest
  // byte first, so equal hashes keep their position order.
  if (index_.size() <= 64) {
    std::stable_sort(index_.begin(), index_.end(), [](const Slot& a, const Slot& b) { return a.hash < b.hash; });
    return;
  }
  std::vector<Slot> other(index_.size());
  for (int shift = 0; shift < 32; shift += 8) {
    std::size_t start[257] = {};
    for (const Slot& s : index_) ++start[((s.hash >> shift) & 0xFF) + 1];
    // Prefix sums turn the counts into each byte value's first output slot.
    for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
    for (const Slot& s : index_) other[start[(s.hash >> shift) & 0xFF]++] = s;
    // After four swaps, an even number, the sorted slots are back in index_.
    index_.swap(other);
  }
}

// Removes the positions merged into earlier ones; the rest keep their order.
void RegistryKeys::Key::DropMerged(std::vector<bool>& merged) {
  std::vector<std::uint32_t> newPosition(valueEntries.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < valueEntries.size(); ++i) {
    // newPosition[i] is the number of kept positions before i. With merged = {false, true, false},
    // position 2 becomes 1.
    newPosition[i] = static_cast<std::uint32_t>(kept);
    if (!merged[i]) valueEntries[kept++] = valueEntries[i];
  }
  valueEntries.resize(kept);
  std::size_t out = 0;
  for (const Slot& s : index_)
    if (!merged[s.position]) index_[out++] = Slot{s.hash, newPosition[s.position]};
  index_.resize(out);
}

RegistryKeys::Key& RegistryKeys::Ensure(std::string_view path) {
  path = StripBackslashes(path);
  // Only the first spelling of a path is stored, and order numbers keys in the order they are
  // created.
  auto [it, added] = keys_.try_emplace(FoldKeyPath(path));
  if (added) {
    it->second.path = std::string(path);
    it->second.order = keys_.size() - 1;
  }
  return it->second;
}

const RegistryKeys::Key* RegistryKeys::Find(std::string_view path) const {
  auto it = keys_.find(FoldKeyPath(path));
  return it == keys_.end() ? nullptr : &it->second;
}

bool RegistryKeys::Exists(std::string_view path) const {
  const std::string folded = FoldKeyPath(path);
  // A key that is only implied also exists: if the file lists only HKLM\A\B, Exists("HKLM\A") is
  // true through the range below "HKEY_LOCAL_MACHINE\A\".
  if (keys_.count(folded)) return true;
  const std::string below = folded + '\\';
  auto it = keys_.lower_bound(below);
  return it != keys_.end() && it->first.compare(0, below.size(), below) == 0;
}

std::vector<std::string> RegistryKeys::SubKeys(std::string_view path) const {
  const std::string below = FoldKeyPath(path) + '\\';
  // The number of backslashes in below is the index of the child component:
  // "HKEY_LOCAL_MACHINE\SOFTWARE\" gives 2.
  const std::size_t depth = static_cast<std::size_t>(std::count(below.begin(), below.end(), '\\'));
  // Each subkey is named as the first key written through it names it.
  struct Child {
    std::size_t order;
    std::string_view name;
  };
  std::map<std::string_view, Child> children;  // folded name -> as first written
  for (auto it = keys_.lower_bound(below); it != keys_.end() && it->first.compare(0, below.size(), below) == 0; ++it) {
    const std::string_view folded = Component(it->first, depth);
    auto [child, added] = children.try_emplace(folded, Child{it->second.order, Component(it->second.path, depth)});
    // Several held keys can pass through one child, such as A\B and A\B\C; the child takes its
    // name from the key created earliest.
    if (!added && it->second.order < child->second.order)
      child->second = Child{it->second.order, Component(it->second.path, depth)};
  }
  std::vector<std::string> out;
  out.reserve(children.size());
  // Iterating the map by folded name yields the names in alphabetical order, ignoring case.
  for (const auto& [folded, child] : children) out.emplace_back(child.name);
  return out;
}

}  // namespace rudoz::platform
