#pragma once
// A rich label on a form for one test, with helpers that compute expected sizes from the font
// metrics and read what a paint really drew.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "ui/qt_text.h"
#include "ui/rich_fonts.h"
#include "ui/rich_label.h"

namespace rudoz::ui {
inline void PrintTo(const TRect& r, std::ostream* os) {
  *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}
}  // namespace rudoz::ui

namespace rudoz::testing {

class RichLabelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form.setFont(QFont(QStringLiteral("Tahoma"), 8));
    form.resize(640, 480);
    label = new ui::TKVPOSRichLabel(&form);
    label->SetColor(clWhite);
  }

  QFont Font(int points = 8, int style = 0) const {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(points);
    font.setBold(style & ui::fsBold);
    font.setItalic(style & ui::fsItalic);
    font.setUnderline(style & ui::fsUnderline);
    font.setKerning(false);
    return font;
  }
  int Width(const char* text, int points = 8, int style = 0) const {
    return QFontMetrics(Font(points, style)).horizontalAdvance(QString::fromLatin1(text));
  }
  int LineHeight(int points = 8) const { return QFontMetrics(Font(points)).height(); }

  // Paints the label as the window system would and returns what it drew.
  QImage Paint() { return label->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  const std::vector<ui::TLabelURLData>& Links() const { return label->LinkAreas(); }
  std::vector<ui::TRect> Areas() const {
    std::vector<ui::TRect> areas;
    for (const ui::TLabelURLData& link : label->LinkAreas()) areas.push_back(link.Area);
    return areas;
  }

  void Click(const ui::TLabelURLData& area) {
    const QPointF p(area.Area.Left + 1, area.Area.Top + 1);
    QMouseEvent press(QEvent::MouseButtonPress, p, label->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, p, label->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(label, &press);
    QCoreApplication::sendEvent(label, &release);
  }
  void MouseMove(QPoint p) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), label->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(label, &move);
  }

  // Pixels near the colour (text is smoothed, so its edges blend into the background).
  static int CountColour(const QImage& image, const QColor& colour, int tolerance = 40) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        if (std::abs(qRed(p) - colour.red()) <= tolerance && std::abs(qGreen(p) - colour.green()) <= tolerance &&
            std::abs(qBlue(p) - colour.blue()) <= tolerance)
          ++n;
      }
    return n;
  }
  // Whether anything but the white background was drawn inside the rectangle.
  static bool HasInk(const QImage& image, const QRect& r) {
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
      for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
        if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
  }

  QWidget form;
  ui::TKVPOSRichLabel* label = nullptr;
};

}  // namespace rudoz::testing
