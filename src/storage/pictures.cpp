/*
 * Keeps two extension-to-format registries and loads a storage entry's picture through them. Each
 * registry guards its sorted map with its own mutex and hands out shared pointers. A format found
 * by Find therefore stays usable after Unregister or Clear drops it. LoadPictureFromStorage tries
 * the storage registry before the program one, makes a graphic with the chosen format's factory
 * and reads the entry into it.
 */
#include "storage/pictures.h"

#include "storage/file_modes.h"
#include "storage/file_storage.h"
#include "storage/storage_texts.h"

namespace rudoz::storage {

void PictureFormats::Register(std::string_view extension, GraphicFactory factory, std::string description) {
  // The format is built before the lock is taken, so only the map store runs under the mutex;
  // registering an extension again replaces its format.
  auto format = std::make_shared<const TInternalFileFormat>(std::move(factory), std::move(description));
  std::lock_guard lock(mutex_);
  formats_[std::string(extension)] = std::move(format);
}

void PictureFormats::Unregister(std::string_view extension) {
  std::lock_guard lock(mutex_);
  formats_.erase(std::string(extension));
}

void PictureFormats::Clear() {
  std::lock_guard lock(mutex_);
  formats_.clear();
}

std::shared_ptr<const TInternalFileFormat> PictureFormats::Find(std::string_view extension) const {
  std::lock_guard lock(mutex_);
  auto it = formats_.find(std::string(extension));
  return it == formats_.end() ? nullptr : it->second;
}

std::size_t PictureFormats::Count() const {
  std::lock_guard lock(mutex_);
  return formats_.size();
}

PictureFormats& StoragePictureFormats() {
  static PictureFormats formats;
  return formats;
}

PictureFormats& ProgramPictureFormats() {
  static PictureFormats formats;
  return formats;
}

void LoadPictureFromStorage(TFileStorageSystem& storage, std::string_view name, Picture& picture) {
  const std::string_view extension = ExtensionOf(name);
  std::shared_ptr<const TInternalFileFormat> format = StoragePictureFormats().Find(extension);
  if (!format) format = ProgramPictureFormats().Find(extension);
  if (!format) throw InvalidPictureError(FormatText(texts::kUnknownExtension, extension));
  std::unique_ptr<Graphic> graphic = format->Create();
  TStoragedFileStream stream(&storage, fmOpenRead | fmShareDenyNone, name);
  graphic->LoadFromStream(stream);
  // The picture receives the graphic only after a successful load, so a throw from opening or
  // decoding leaves the picture as it was.
  picture.Assign(std::move(graphic));
}

}  // namespace rudoz::storage
