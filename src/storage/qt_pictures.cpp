/*
 * Adapts Qt's image readers to the picture registry: every Qt-readable format becomes a factory of
 * QtGraphic, which decodes all remaining stream bytes into a QImage. LoadImageFromStorage
 * registers these formats once per process, then loads through the common lookup.
 */
#include "storage/qt_pictures.h"

#include <QImageReader>
#include <mutex>

#include "storage/storage_texts.h"

namespace rudoz::storage {

void QtGraphic::LoadFromStream(Stream& stream) {
  std::vector<std::uint8_t> bytes = stream.ReadRest();
  QImage image;
  const QByteArray data =
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  // An empty format name lets Qt detect the format from the data itself.
  if (!image.loadFromData(data, format_.isEmpty() ? nullptr : format_.constData()) || image.isNull())
    throw InvalidPictureError("Invalid " + format_.toUpper().toStdString() + " image");
  image_ = image.copy();  // detach from the byte buffer
}

int RegisterQtPictureFormats(PictureFormats& formats) {
  int added = 0;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    const std::string ext = format.toStdString();
    // Extensions already registered are left alone, so earlier registrations win.
    if (formats.Find(ext)) continue;
    formats.Register(
        ext, [format] { return std::make_unique<QtGraphic>(format); }, "Qt " + ext);
    ++added;
  }
  return added;
}

QImage LoadImageFromStorage(TFileStorageSystem& storage, std::string_view name) {
  static std::once_flag once;
  std::call_once(once, [] { RegisterQtPictureFormats(); });
  Picture picture;
  LoadPictureFromStorage(storage, name, picture);
  // A graphic from a non-Qt format yields an empty QImage.
  if (auto* graphic = dynamic_cast<QtGraphic*>(picture.GetGraphic())) return graphic->Image();
  return QImage();
}

}  // namespace rudoz::storage
