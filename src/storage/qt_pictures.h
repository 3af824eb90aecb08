#pragma once
// The program's imaging formats, decoded by Qt's image readers.
#include <QByteArray>
#include <QImage>
#include <string_view>

#include "storage/pictures.h"

namespace rudoz::storage {

class QtGraphic : public Graphic {
 public:
  explicit QtGraphic(QByteArray format) : format_(std::move(format)) {}
  void LoadFromStream(Stream& stream) override;
  bool Empty() const override { return image_.isNull(); }
  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  const QImage& Image() const { return image_; }
  const QByteArray& Format() const { return format_; }

 private:
  QByteArray format_;
  QImage image_;
};

// Registers every format Qt's image readers know (bmp, png, jpg, gif, ...) in `formats`
// (the program's imaging formats by default). Returns how many extensions were added.
int RegisterQtPictureFormats(PictureFormats& formats = ProgramPictureFormats());

// The picture in an entry as a QImage (registers the Qt formats on first use).
QImage LoadImageFromStorage(TFileStorageSystem& storage, std::string_view name);

}  // namespace rudoz::storage
