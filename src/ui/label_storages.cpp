/*
 * Keeps the storage files opened by a rich label's "storage" elements in a vector sorted by path,
 * with current_ as the index of the one images are read from. Enter finds or inserts a path by
 * binary search and makes it current, and Leave steps back one place in that sorted order.
 */
#include "ui/label_storages.h"

#include <algorithm>

#include "storage/file_storage.h"

namespace rudoz::ui {

LabelStorages::LabelStorages() = default;
LabelStorages::~LabelStorages() = default;

bool LabelStorages::Enter(const std::string& path) {
  // lower_bound on the sorted vector finds either the existing entry or the place that keeps the
  // order after insertion.
  auto it = std::lower_bound(files_.begin(), files_.end(), path,
                             [](const auto& entry, const std::string& key) { return entry.first < key; });
  if (it == files_.end() || it->first != path) {
    // Read access, others denied writing.
    it = files_.emplace(it, path, std::make_unique<storage::TFileStorageSystem>(path, 32));
  }
  // The index is taken after the insert, because inserting before an entry shifts the entries
  // after it.
  current_ = static_cast<int>(it - files_.begin());
  return true;
}

// Steps to the previous sorted entry: current 2 becomes 1, and current 0 becomes -1 (no storage).
void LabelStorages::Leave() { current_ = current_ > 0 ? current_ - 1 : -1; }

storage::TFileStorageSystem* LabelStorages::Current() const {
  return current_ >= 0 && current_ < Count() ? files_[static_cast<std::size_t>(current_)].second.get() : nullptr;
}

void LabelStorages::Clear() {
  files_.clear();
  current_ = -1;
}

}  // namespace rudoz::ui
