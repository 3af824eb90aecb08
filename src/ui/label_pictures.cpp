/*
 * Loads, decodes and caches the pictures of rich-label markup. Get builds a cache key from the
 * source number and the data, and on a miss runs the loader the source selects. File, web, stream
 * and storage bytes become an image through DecodePicture, whose Decode helper checks the picture
 * size before reading. Resource, class and image-list sources produce images directly. A non-empty
 * result is flattened onto the label's colour when transparency is off and converted to
 * premultiplied ARGB, and every result, empty ones included, stays cached until Clear; Image later
 * turns a "bmp" picture monochrome in place for a disabled label.
 */
#include "ui/label_pictures.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "platform/ignore_case.h"
#include "platform/str_to_int.h"
#include "storage/file_storage.h"
#include "storage/qt_pictures.h"
#include "ui/label_artwork.h"
#include "ui/label_storages.h"
#include "ui/qt_text.h"
#include "ui/res_bitmap.h"
#include "ui/rich_label.h"
#include "ui/web_fetch.h"
#include "xml/my_xml.h"

namespace rudoz::ui {
namespace {

using platform::EqualsIgnoreCase;

// Pictures bigger than this (in pixels) are refused, so that a forged header cannot make the
// decoder allocate without bound.
constexpr int kMaxPicturePixels = 64 * 1024 * 1024;

QImage Decode(const QByteArray& data, const QByteArray& format) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // An empty format means the caller wants sniffing. With a named format, auto-detection is off,
  // so a wrong type yields a null image and DecodePicture's second, sniffing call takes over.
  reader.setAutoDetectImageFormat(format.isEmpty());
  // The allocation limit is in megabytes: 64 Mi pixels at 4 bytes each gives 64 * 1024 * 1024 * 4
  // / (1024 * 1024) = 256.
  reader.setAllocationLimit(kMaxPicturePixels * 4 / (1024 * 1024));
  const QSize size = reader.size();
  // The size in the header is checked before decoding. The product is taken in 64 bits so that,
  // say, 70000 x 70000 cannot overflow int and slip under the cap.
  if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxPicturePixels) return {};
  return reader.read();
}

// Only regular files, and no bigger than a picture fetched from the web may be: a device such as
// /dev/zero or a pipe named in markup would otherwise be read without end.
QByteArray FileBytes(const QString& path) {
  const QFileInfo info(path);
  const qint64 cap = WebFetchLimits{}.MaxBytes;
  // The size test rejects a large regular file before it is opened.
  if (!info.isFile() || info.size() > cap) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Reading one byte past the cap catches a file that grew after the size check.
  QByteArray bytes = file.read(cap + 1);
  return bytes.size() > cap ? QByteArray() : bytes;
}

QByteArray HexBytes(std::string_view text) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(text.size() / 2));
  auto digit = [](char c) -> int {
    // Lowering first lets the upper-case digits A to F count too.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // Two digits per byte; a last lone digit is ignored, anything that is not a digit counts as 0.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    bytes.append(static_cast<char>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo)));
  }
  return bytes;
}

}  // namespace

TImageSource ImageSourceOf(std::string_view name) {
  // The names are in enum order, so index i maps to value i + 1: "Storage" matches at index 5 and
  // gives isStorage (6).
  static constexpr std::string_view kNames[] = {"file", "stream", "id", "name", "class", "storage", "list"};
  for (int i = 0; i < 7; ++i)
    if (EqualsIgnoreCase(kNames[i], name)) return static_cast<TImageSource>(i + 1);
  return isNone;
}

QImage DecodePicture(const QByteArray& data, const std::string& type) {
  if (data.isEmpty()) return {};
  if (!type.empty()) {
    // The type is case-folded and lowered into a reader format, so "PNG" asks for "png".
    QImage image = Decode(data, QByteArray::fromStdString(platform::FoldCase(type)).toLower());
    if (!image.isNull()) return image;
  }
  return Decode(data, {});
}

const QImage& LabelPicture::Image(bool disabled) const {
  // The monochrome_ flag makes the conversion happen only once. The threshold dither maps each
  // pixel to one of two colours, and the conversion back keeps the premultiplied ARGB format that
  // Get stores.
  if (disabled && !monochrome_ && EqualsIgnoreCase(type_, "bmp") && !image_.isNull()) {
    image_ = image_.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither)
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    monochrome_ = true;
  }
  return image_;
}

const LabelPicture* LabelPictures::Get(TKVPOSRichLabel& label, TImageSource source, const std::string& data,
                                       const std::string& type, bool transparent, bool animated) {
  // The key holds only the source number and the data, so the file "a.png" is cached as "1a.png".
  // The type, transparency and animation of a later request with the same key are not looked at.
  const std::string key = std::to_string(static_cast<int>(source)) + data;
  auto it = pictures_.find(key);
  if (it == pictures_.end()) {
    auto picture = std::make_unique<LabelPicture>();
    picture->type_ = type;
    QByteArray bytes;
    QImage image;
    try {
      switch (source) {
        case isFile: {
          const QString local = ToQString(label.ProgramDirectory() + data);
          const QString own = ToQString(data);
          // A relative name is tried under the program directory first, then as given. A web
          // address is fetched only when neither exists as a file.
          if (QFile::exists(local))
            bytes = FileBytes(local);
          else if (QFile::exists(own))
            bytes = FileBytes(own);
          else if (platform::ContainsIgnoreCase(data, "http:") || platform::ContainsIgnoreCase(data, "https:"))
            bytes = label.FetchWebPicture(data);
          image = DecodePicture(bytes, type);
          break;
        }
        case isStream:
          bytes = HexBytes(platform::FoldCase(data));
          image = DecodePicture(bytes, type);
          break;
        case isId: {
          // A non-numeric id becomes -1.
          const int id = platform::StrToIntDef(data, -1);
          if (EqualsIgnoreCase(type, "bmp") || EqualsIgnoreCase(type, "ico")) image = LoadResourceBitmap(id).toImage();
          break;
        }
        case isName:
          if (EqualsIgnoreCase(type, "bmp")) {
            // "_web" names a built-in globe picture instead of a resource.
            image = EqualsIgnoreCase(data, "_web") ? WebGlobeBitmap() : LoadResourceBitmap(data).toImage();
          } else {
            image = SystemMessageIcon(data);
            if (image.isNull()) image = LoadResourceBitmap(data).toImage();
          }
          break;
        case isClass:
          image = label.ClassPicture(data);
          break;
        case isStorage:
          if (storage::TFileStorageSystem* storage = label.CurrentStorage())
            if (storage->EntryExists(data)) image = storage::LoadImageFromStorage(*storage, data);
          break;
        case isList: {
          const int index = platform::StrToIntDef(data, -1);
          // The index must fall inside the list. The tile is prefilled with the label's colour so
          // that the image list's transparent parts show the label background.
          if (TImageList* list = label.Images(); list && index >= 0 && index < list->Count()) {
            image = QImage(list->ImageSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(ToQColor(label.Color()));
            QPainter p(&image);
            list->Draw(p, 0, 0, index);
          }
          break;
        }
        default:
          break;
      }
    } catch (...) {
      image = QImage();  // every loader's failure leaves an empty picture
    }
    if (!image.isNull()) {
      // Without transparency, an image with alpha is painted onto the label's colour and kept
      // opaque, so its see-through parts blend with the label.
      if (!transparent && image.hasAlphaChannel()) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(ToQColor(label.Color()));
        QPainter p(&opaque);
        p.drawImage(0, 0, image);
        p.end();
        image = opaque;
      }
      picture->image_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      // Only a GIF requested as animated keeps its encoded bytes next to the first frame.
      if (animated && EqualsIgnoreCase(type, "gif")) {
        picture->animated_ = true;
        picture->data_ = bytes;
      }
    }
    // An empty picture is cached as well, so a failing source is not retried until Clear; the
    // return below reports it as nullptr.
    it = pictures_.emplace(key, std::move(picture)).first;
  }
  return it->second->Empty() ? nullptr : it->second.get();
}

}  // namespace rudoz::ui
