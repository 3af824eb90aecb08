#include "ui/res_bitmap.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace rudoz {
namespace {

// The edge energy of a picture per pixel: the squared differences of neighbouring pixels. An
// edge drawn at a size changes within a pixel; enlarged from a smaller picture it spreads over
// several, with the same total change but less energy.
double Sharpness(QImage image) {
  image.setDevicePixelRatio(1);                    // pixel for pixel
  QImage rgb(image.size(), QImage::Format_RGB32);  // as shown on a white button
  rgb.fill(Qt::white);
  QPainter(&rgb).drawImage(0, 0, image);
  double sum = 0;
  for (int y = 0; y + 1 < rgb.height(); ++y)
    for (int x = 0; x + 1 < rgb.width(); ++x) {
      const int g = qGray(rgb.pixel(x, y));
      const int dx = g - qGray(rgb.pixel(x + 1, y)), dy = g - qGray(rgb.pixel(x, y + 1));
      sum += dx * dx + dy * dy;
    }
  return sum / (static_cast<double>(rgb.width()) * rgb.height());
}

// On screens of 1.5 and 2 device pixels per pixel the header picture and the button glyphs
// come at the screen's size, drawn for it rather than enlarged.
TEST(ResourceBitmaps, AreSharpAtOneAndAHalfAndTwiceTheSize) {
  struct Case {
    const char* name;
    int id;
    QSize design;
  };
  for (const Case& c : {Case{"header", 20206, {240, 48}}, Case{"ok glyph", 30108, {48, 24}}}) {
    const QPixmap small = LoadResourceBitmap(c.id, 1.0);
    ASSERT_EQ(small.size(), c.design) << c.name;
    EXPECT_EQ(small.devicePixelRatio(), 1.0);
    for (double scale : {1.5, 2.0}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
      const QPixmap picture = LoadResourceBitmap(c.id, scale);
      EXPECT_EQ(picture.devicePixelRatio(), scale);
      EXPECT_EQ(picture.size(), (QSizeF(c.design) * scale).toSize());
      EXPECT_EQ(picture.deviceIndependentSize().toSize(), c.design);
      const QImage enlarged = small.toImage().scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      EXPECT_GT(Sharpness(picture.toImage()), 1.2 * Sharpness(enlarged));
    }
  }
  // A kit glyph strip keeps two whole square images at any scale.
  const QPixmap strip = LoadResourceBitmap(std::string("BBOK"), 1.5);
  EXPECT_EQ(strip.size(), QSize(54, 27));
}

}  // namespace
}  // namespace rudoz
