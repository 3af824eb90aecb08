#pragma once
// The storage files a rich label's "storage" elements open for their images: a cache sorted by
// path, and the current storage. Files stay open until the markup is parsed again.
#include <memory>
#include <string>
#include <vector>

namespace rudoz::storage {
class TFileStorageSystem;
}

namespace rudoz::ui {

struct LabelStorages {
  LabelStorages();
  ~LabelStorages();
  // Opens (or reuses) the storage file at path and makes it current; false when the file is
  // missing (the current storage stays).
  bool Enter(const std::string& path);
  // After a storage element's content: the current storage becomes the one before it in the
  // cache, or none when it is the first (also after an element whose file was missing).
  void Leave();
  storage::TFileStorageSystem* Current() const;
  int Count() const { return static_cast<int>(files_.size()); }
  void Clear();

 private:
  std::vector<std::pair<std::string, std::unique_ptr<storage::TFileStorageSystem>>> files_;  // sorted by path
  int current_ = -1;
};

}  // namespace rudoz::ui
