/*
 * Checks that pictures kept as storage entries load through Qt. A 5x4 image of one colour is
 * encoded as PNG and BMP and stored beside an entry that is not a picture. It is then read through
 * a second storage opened read-only, after RegisterQtPictureFormats. Undecodable data and a name
 * with an unknown extension must both raise InvalidPictureError.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "storage/file_storage.h"
#include "storage/qt_pictures.h"
#include "test_util.h"

namespace rudoz::storage::test {
namespace {

Bytes Encode(const QImage& image, const char* format) {
  // The buffer writes into bytes, so after save the array holds the encoded file, which is copied
  // into Bytes.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return Bytes(bytes.begin(), bytes.end());
}

TEST(StoragePictures, QtDecodesTheCommonFormats) {
  TempDir dir;
  TFileStorageSystem storage(dir / "pics.stg", fmOpenReadWrite | fmShareDenyWrite);
  QImage image(5, 4, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  ASSERT_TRUE(PutEntry(storage, "green.png", Encode(image, "PNG")));
  // The upper-case extension must decode as well.
  ASSERT_TRUE(PutEntry(storage, "green.BMP", Encode(image, "BMP")));
  ASSERT_TRUE(PutEntry(storage, "broken.png", B("not a picture")));
  // Close writes the entries and the directory out, so the reader opened next sees them.
  ASSERT_TRUE(storage.Close());

  TFileStorageSystem reader(dir / "pics.stg", fmOpenRead | fmShareDenyNone);
  EXPECT_GT(RegisterQtPictureFormats(), 0);
  for (const char* name : {"green.png", "green.BMP"}) {
    QImage loaded = LoadImageFromStorage(reader, name);
    ASSERT_FALSE(loaded.isNull()) << name;
    EXPECT_EQ(loaded.size(), QSize(5, 4));
    // PNG and BMP are lossless, so the sampled pixel must match the fill colour exactly.
    EXPECT_EQ(QColor(loaded.pixel(2, 2)), QColor(10, 200, 30));
  }
  EXPECT_THROW(LoadImageFromStorage(reader, "broken.png"), InvalidPictureError);
  EXPECT_THROW(LoadImageFromStorage(reader, "green.unknown"), InvalidPictureError);
}

}  // namespace
}  // namespace rudoz::storage::test
