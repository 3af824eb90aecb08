// Draws the connection test's header picture (240 x 48): a database server and a workstation
// joined by a network link with a check mark, on a soft blue band that fades into the white
// window. Run once; the PNG it writes is the program resource 20206:
//   make_header_art 20206.png          the picture itself, 240 x 48
//   make_header_art 20206@2x.png 2     the same art drawn at twice the size, for screens of 1.5
//                                      or 2 device pixels per pixel
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const char* out = argc > 1 ? argv[1] : "20206.png";
  const int scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  QImage img(240 * scale, 48 * scale, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale, scale);  // the art is drawn in the 240 x 48 picture's coordinates

  // The band fades in 4-pixel steps so that it needs few of the picture's 256 colours.
  auto mix = [](QColor a, QColor b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
  };
  const QColor white(255, 255, 255), pale(226, 236, 250), deep(54, 104, 176);
  for (int x = 0; x < 240; x += 4) {
    double t = x / 236.0;
    QColor c = t < 0.35 ? mix(white, pale, t / 0.35) : mix(pale, deep, (t - 0.35) / 0.65);
    p.fillRect(QRectF(x, 0, 4, 48), c);
  }

  // Network link: a dashed line between the two machines.
  p.setPen(QPen(QColor(255, 255, 255), 2.0, Qt::DashLine, Qt::RoundCap));
  p.drawLine(QPointF(120, 28), QPointF(186, 28));

  // Workstation: monitor and stand.
  p.setPen(QPen(QColor(30, 50, 90), 1.2));
  p.setBrush(QColor(245, 248, 252));
  p.drawRoundedRect(QRectF(86, 12, 32, 22), 2.5, 2.5);
  p.setBrush(QColor(120, 170, 230));
  p.drawRect(QRectF(89, 15, 26, 16));
  p.setBrush(QColor(245, 248, 252));
  p.drawRect(QRectF(98, 34, 8, 4));
  p.drawRoundedRect(QRectF(92, 38, 20, 3), 1.5, 1.5);

  // Database server: a cylinder.
  const QRectF body(190, 12, 30, 26);
  QLinearGradient metal(body.left(), 0, body.right(), 0);
  metal.setColorAt(0.0, QColor(205, 215, 230));
  metal.setColorAt(0.5, QColor(250, 252, 255));
  metal.setColorAt(1.0, QColor(170, 185, 210));
  QPainterPath cyl;
  cyl.moveTo(body.left(), body.top() + 4);
  cyl.lineTo(body.left(), body.bottom() - 4);
  cyl.arcTo(QRectF(body.left(), body.bottom() - 8, body.width(), 8), 180, 180);
  cyl.lineTo(body.right(), body.top() + 4);
  cyl.arcTo(QRectF(body.left(), body.top(), body.width(), 8), 0, -180);
  p.setBrush(metal);
  p.drawPath(cyl);
  p.setBrush(QColor(235, 242, 252));
  p.drawEllipse(QRectF(body.left(), body.top(), body.width(), 8));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(body.left(), body.top() + 9, body.width(), 8), 180 * 16, 180 * 16);
  p.drawArc(QRectF(body.left(), body.top() + 17, body.width(), 8), 180 * 16, 180 * 16);

  // Check mark in a green disc over the link.
  p.setPen(QPen(QColor(255, 255, 255), 1.5));
  p.setBrush(QColor(40, 150, 70));
  p.drawEllipse(QPointF(153, 28), 9, 9);
  p.setPen(QPen(QColor(255, 255, 255), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath tick;
  tick.moveTo(148.5, 28.5);
  tick.lineTo(151.8, 31.8);
  tick.lineTo(157.8, 24.5);
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
  p.end();

  // A picture of 256 colours, as the window expects: the most used colours form the palette
  // and every other pixel takes the nearest of them.
  QHash<QRgb, int> counts;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y)];
  QList<QPair<int, QRgb>> byUse;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) byUse.append({it.value(), it.key()});
  std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QList<QRgb> table;
  for (const auto& entry : byUse) {
    if (table.size() == 256) break;
    table.append(entry.second);
  }
  QImage indexed = img.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
  return indexed.save(QString::fromLocal8Bit(out), "PNG") ? 0 : 1;
}
