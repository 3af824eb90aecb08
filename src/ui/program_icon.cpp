/*
 * Builds the program icon from an icon engine that paints vector shapes on demand. paint draws
 * straight into the given painter, and pixmap renders into a fresh transparent pixmap of the
 * requested size. clone makes a new engine, since the engine keeps no state. DrawIcon is the one
 * drawing routine behind both, working in 32 x 32 design units.
 */
#include "ui/program_icon.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace rudoz::ui {

namespace {

// Draws the icon into a 32 x 32 design box scaled to rect.
void DrawIcon(QPainter& p, const QRectF& rect) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(rect.topLeft());
  // Scaling maps design units to pixels, pen widths included: a 64 x 64 rect gives a factor of 2.
  p.scale(rect.width() / 32.0, rect.height() / 32.0);

  // Tile: a blue band like the header's, fading from pale to deep.
  QLinearGradient band(0, 0, 32, 32);
  band.setColorAt(0, QColor(226, 236, 250));
  band.setColorAt(1, QColor(54, 104, 176));
  p.setPen(QPen(QColor(30, 60, 110), 1));
  p.setBrush(band);
  // The half-unit offset and the 31-unit size keep the 1-unit border inside the 32-unit box.
  p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 5, 5);

  // Link between the two machines.
  p.setPen(QPen(Qt::white, 1.6, Qt::DashLine, Qt::RoundCap));
  p.drawLine(QPointF(13, 13), QPointF(20, 13));

  // Workstation: monitor and stand.
  const QColor ink(30, 50, 90);
  p.setPen(QPen(ink, 1.2));
  p.setBrush(QColor(245, 248, 252));
  p.drawRoundedRect(QRectF(3, 6, 11, 9), 1.2, 1.2);
  p.setBrush(QColor(120, 170, 230));
  p.drawRect(QRectF(4.8, 7.8, 7.4, 5.4));
  p.setBrush(ink);
  p.drawRect(QRectF(7.8, 15, 1.4, 2));
  p.drawRect(QRectF(5.5, 17, 6, 1));

  // Database server: a cylinder.
  p.setBrush(QColor(245, 248, 252));
  QPainterPath body;
  body.moveTo(20, 7);
  body.lineTo(20, 17);
  // arcTo takes degrees: starting at 180 and sweeping 180 draws the cylinder's lower curve from
  // left to right.
  body.arcTo(QRectF(20, 15, 9, 4), 180, 180);
  body.lineTo(29, 7);
  p.drawPath(body);
  // The top ellipse is drawn after the body, so it covers the body's upper edge.
  p.drawEllipse(QRectF(20, 5, 9, 4));
  p.setBrush(Qt::NoBrush);
  // drawArc takes sixteenths of a degree, hence the factor 16. This lower half-ellipse marks a
  // band on the cylinder.
  p.drawArc(QRectF(20, 9.5, 9, 4), 180 * 16, 180 * 16);

  // Green check: the connection works.
  p.setPen(QPen(QColor(20, 110, 40), 1));
  p.setBrush(QColor(31, 138, 46));
  p.drawEllipse(QRectF(10, 18, 12, 12));
  QPainterPath check;
  check.moveTo(12.8, 24.2);
  check.lineTo(15.2, 26.6);
  check.lineTo(19.4, 21.4);
  p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(check);
  p.restore();
}

class TProgramIconEngine final : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override { DrawIcon(*painter, rect); }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap out(size);
    // Filling with transparency first leaves the area outside the rounded tile clear.
    out.fill(Qt::transparent);
    QPainter p(&out);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return out;
  }

  // The engine has no state, so a clone is just a new instance.
  QIconEngine* clone() const override { return new TProgramIconEngine; }
  QString key() const override { return QStringLiteral("rudoz-program-icon"); }
};

}  // namespace

QIcon ProgramIcon() { return QIcon(new TProgramIconEngine); }

}  // namespace rudoz::ui
