#pragma once
// The pictures of a rich label's images and image-list markers, loaded from their sources
// (file or web address, hexadecimal stream, resource number or name, another image control,
// storage file, image list), decoded by type with content sniffing as the fallback, and cached
// under source + data until the markup is parsed again.
#include <QImage>
#include <QMovie>
#include <map>
#include <memory>
#include <string>

namespace rudoz::ui {

class TKVPOSRichLabel;

// Image sources, as the "source" attribute names them.
enum TImageSource {
  isNone = 0,
  isFile = 1,
  isStream = 2,
  isId = 3,
  isName = 4,
  isClass = 5,
  isStorage = 6,
  isList = 7
};
TImageSource ImageSourceOf(std::string_view name);

class LabelPicture {
 public:
  LabelPicture() = default;
  bool Empty() const { return image_.isNull(); }
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  // What is drawn; on a disabled label a "bmp" picture turns monochrome for good (until the
  // cache is emptied).
  const QImage& Image(bool disabled) const;
  bool Animated() const { return animated_; }
  const QByteArray& Data() const { return data_; }
  const std::string& Type() const { return type_; }

 private:
  friend struct LabelPictures;
  mutable QImage image_;
  mutable bool monochrome_ = false;
  bool animated_ = false;
  std::string type_;
  QByteArray data_;  // the encoded bytes of an animated picture
};

// Decodes bytes as a picture of the given type (a file extension); when that fails and a type
// was given, or when none was, the format is sniffed from the content.
QImage DecodePicture(const QByteArray& data, const std::string& type);

struct LabelPictures {
  // The cached picture of (source, data), loaded now when new; nullptr for an empty picture.
  const LabelPicture* Get(TKVPOSRichLabel& label, TImageSource source, const std::string& data, const std::string& type,
                          bool transparent, bool animated);
  void Clear() { pictures_.clear(); }
  int Count() const { return static_cast<int>(pictures_.size()); }

 private:
  std::map<std::string, std::unique_ptr<LabelPicture>> pictures_;
};

}  // namespace rudoz::ui
