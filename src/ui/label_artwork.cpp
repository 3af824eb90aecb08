/*
 * Draws the rich label's stock pictures with QPainter onto transparent square images instead of
 * loading them. Message icons are 32 pixels and chosen by name. The globe is 16 pixels, built from
 * ellipses and lines.
 */
#include "ui/label_artwork.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/ignore_case.h"

namespace rudoz::ui {
namespace {

QImage Canvas(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void Letter(QPainter& p, const QRectF& r, const QString& text, const QColor& color) {
  QFont font(QStringLiteral("DejaVu Sans"));
  // Text is bold and centred at 62% of the rect's height: a 28-high rect gives a 17-pixel font.
  font.setPixelSize(static_cast<int>(r.height() * 0.62));
  font.setBold(true);
  p.setFont(font);
  p.setPen(color);
  p.drawText(r, Qt::AlignCenter, text);
}

}  // namespace

QImage SystemMessageIcon(std::string_view name) {
  enum { kError, kWarning, kInformation, kQuestion, kNone } kind = kNone;
  // Names match ignoring case; any other name leaves kNone and returns a null image.
  if (platform::EqualsIgnoreCase(name, "_error"))
    kind = kError;
  else if (platform::EqualsIgnoreCase(name, "_warning"))
    kind = kWarning;
  else if (platform::EqualsIgnoreCase(name, "_information"))
    kind = kInformation;
  else if (platform::EqualsIgnoreCase(name, "_question"))
    kind = kQuestion;
  if (kind == kNone) return {};
  QImage image = Canvas(32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The round badges fill a 28-pixel square set 2 pixels in from each edge.
  const QRectF r(2, 2, 28, 28);
  switch (kind) {
    case kError:
      p.setPen(QPen(QColor(128, 0, 0), 1));
      p.setBrush(QColor(220, 30, 30));
      p.drawEllipse(r);
      p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(11, 11), QPointF(21, 21));
      p.drawLine(QPointF(21, 11), QPointF(11, 21));
      break;
    case kWarning: {
      QPainterPath path;
      path.moveTo(16, 2);
      path.lineTo(30, 29);
      path.lineTo(2, 29);
      path.closeSubpath();
      p.setPen(QPen(QColor(120, 90, 0), 1));
      p.setBrush(QColor(255, 210, 0));
      p.drawPath(path);
      // The mark's rect starts lower than the triangle's apex, so it sits in the wider part.
      Letter(p, QRectF(2, 9, 28, 21), QStringLiteral("!"), Qt::black);
      break;
    }
    case kInformation:
      p.setPen(QPen(QColor(0, 40, 120), 1));
      p.setBrush(QColor(40, 100, 220));
      p.drawEllipse(r);
      Letter(p, r, QStringLiteral("i"), Qt::white);
      break;
    // Only the question kind reaches here, since kNone returned earlier.
    default:
      p.setPen(QPen(QColor(0, 40, 120), 1));
      p.setBrush(QColor(40, 100, 220));
      p.drawEllipse(r);
      Letter(p, r, QStringLiteral("?"), Qt::white);
      break;
  }
  return image;
}

QImage WebGlobeBitmap() {
  QImage image = Canvas(16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 70, 140), 1));
  p.setBrush(QColor(90, 160, 230));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  p.setBrush(Qt::NoBrush);
  // The narrower ellipse draws the meridians. The lines add the equator, the central axis and two
  // latitudes.
  p.drawEllipse(QRectF(5, 1.5, 6, 13));
  p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
  p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
  p.drawLine(QPointF(3, 4.8), QPointF(13, 4.8));
  p.drawLine(QPointF(3, 11.2), QPointF(13, 11.2));
  return image;
}

}  // namespace rudoz::ui
