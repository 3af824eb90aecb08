#pragma once
// Pictures kept in storage entries: a registry that maps file extensions to picture decoders,
// and the load of a picture from an entry. The decoders themselves live elsewhere (the Qt-based
// ones in storage/qt_pictures.h); this part knows none of them.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "storage/names.h"
#include "storage/streams.h"

namespace rudoz::storage {

class TFileStorageSystem;

// The picture system's "invalid picture" error.
class InvalidPictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One picture of some format.
class Graphic {
 public:
  virtual ~Graphic() = default;
  // Reads the picture from the stream's position on; throws InvalidPictureError when the data
  // is not a picture of this format.
  virtual void LoadFromStream(Stream& stream) = 0;
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};

// The target of a load: holds the graphic it was given.
class Picture {
 public:
  void Assign(std::unique_ptr<Graphic> graphic) { graphic_ = std::move(graphic); }
  Graphic* GetGraphic() const { return graphic_.get(); }
  bool Empty() const { return !graphic_ || graphic_->Empty(); }

 private:
  std::unique_ptr<Graphic> graphic_;
};

using GraphicFactory = std::function<std::unique_ptr<Graphic>()>;

// One registered picture format: makes graphics of its kind.
class TInternalFileFormat {
 public:
  TInternalFileFormat(GraphicFactory factory, std::string description)
      : factory_(std::move(factory)), description_(std::move(description)) {}
  std::unique_ptr<Graphic> Create() const { return factory_(); }
  const std::string& Description() const { return description_; }

 private:
  GraphicFactory factory_;
  std::string description_;
};

// Picture formats by file extension (without the dot, any letter case), kept sorted.
class PictureFormats {
 public:
  void Register(std::string_view extension, GraphicFactory factory, std::string description = {});
  void Unregister(std::string_view extension);
  void Clear();
  // A copy of the format for the extension; nothing when none is registered.
  std::shared_ptr<const TInternalFileFormat> Find(std::string_view extension) const;
  std::size_t Count() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const TInternalFileFormat>, NameLess> formats_;
};

// The storage's own list of picture formats, searched first.
PictureFormats& StoragePictureFormats();
// The imaging formats of the program, searched next (filled by the program's imaging part, for
// example RegisterQtPictureFormats()).
PictureFormats& ProgramPictureFormats();

// Loads the picture in entry `name` into `picture`: the entry name's extension picks the format
// (InvalidPictureError "Unknown extension type: %s" when none has it), the entry is opened with
// mode 0x40 (read, deny none) and the graphic read from it. StorageError when the entry cannot
// be opened.
void LoadPictureFromStorage(TFileStorageSystem& storage, std::string_view name, Picture& picture);

}  // namespace rudoz::storage
