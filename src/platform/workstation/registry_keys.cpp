#include "platform/workstation/registry_keys.h"

#include <algorithm>

#include "platform/ignore_case.h"

namespace rudoz::platform {
namespace {

std::string_view StripBackslashes(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

// The component of a path at a position (0 is the root key's name).
std::string_view Component(std::string_view path, std::size_t index) {
  for (; index > 0; --index) path.remove_prefix(std::min(path.size(), path.find('\\') + 1));
  return path.substr(0, path.find('\\'));
}

}  // namespace

std::string FoldKeyPath(std::string_view path) {
  std::string folded = FoldCase(StripBackslashes(path));
  auto replaceRoot = [&](std::string_view shortName, std::string_view longName) {
    if (folded.size() >= shortName.size() && folded.compare(0, shortName.size(), shortName) == 0 &&
        (folded.size() == shortName.size() || folded[shortName.size()] == '\\'))
      folded = std::string(longName) + folded.substr(shortName.size());
  };
  replaceRoot("HKLM", "HKEY_LOCAL_MACHINE");
  replaceRoot("HKCR", "HKEY_CLASSES_ROOT");
  return folded;
}

const RegistryValue* RegistryKeys::Key::FindValue(std::string_view name) const {
  const std::size_t i = IndexOf(name);
  return i == std::string::npos ? nullptr : &values[i];
}

std::size_t RegistryKeys::Key::IndexOf(std::string_view name) const {
  auto it = index_.find(FoldCase(name));
  return it == index_.end() ? std::string::npos : it->second;
}

std::size_t RegistryKeys::Key::PutValue(RegistryValue value, int entry) {
  auto [it, added] = index_.try_emplace(FoldCase(value.name), values.size());
  if (!added) {
    values[it->second] = std::move(value);
    valueEntries[it->second] = entry;
    return it->second;
  }
  values.push_back(std::move(value));
  valueEntries.push_back(entry);
  return values.size() - 1;
}

RegistryKeys::Key& RegistryKeys::Ensure(std::string_view path) {
  path = StripBackslashes(path);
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
  if (keys_.count(folded)) return true;
  const std::string below = folded + '\\';
  auto it = keys_.lower_bound(below);
  return it != keys_.end() && it->first.compare(0, below.size(), below) == 0;
}

std::vector<std::string> RegistryKeys::SubKeys(std::string_view path) const {
  const std::string below = FoldKeyPath(path) + '\\';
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
    if (!added && it->second.order < child->second.order)
      child->second = Child{it->second.order, Component(it->second.path, depth)};
  }
  std::vector<std::string> out;
  out.reserve(children.size());
  for (const auto& [folded, child] : children) out.emplace_back(child.name);
  return out;
}

}  // namespace rudoz::platform
