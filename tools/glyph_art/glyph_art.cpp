// Draws the kit's button glyphs (our own artwork) into PNG files: for every product button kind
// a 48 x 24 bitmap holding the normal and the disabled 24 x 24 image, and for every kit button
// kind a 36 x 18 bitmap holding two 18 x 18 images, and the elevation shield (one 24 x 24
// image, the icon of the shell's icon library stand-in). Run it to redraw the committed files:
//   glyph_art <output folder> [scale]
// A scale of 2 draws the same art at twice the size into "<name>@2x.png", the pictures that
// keep the buttons sharp on a screen of 1.5 or 2 device pixels per pixel.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace {

using Draw = std::function<void(QPainter&)>;  // draws in a 24 x 24 box

// Shared palette for every glyph; kPaper is the near-white used for signs on coloured discs and
// for paper fills.
const QColor kGreen(0x1f, 0x8a, 0x2e), kRed(0xc6, 0x28, 0x28), kBlue(0x1e, 0x5a, 0xb4), kGold(0xd4, 0x9a, 0x0c),
    kGrey(0x55, 0x5d, 0x66), kPaper(0xfa, 0xfa, 0xf5), kDark(0x2b, 0x2f, 0x36);

// Round caps and joins keep line ends soft at 24 units; the width is in the painter's 24-unit
// coordinates, so Render's scale widens it too.
QPen Stroke(const QColor& c, double w = 2.6) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The tick's three points are scaled by s about the box origin and then moved by at, and the pen
// width scales with s so a smaller tick keeps its weight; for "yes" (at 3,3, s 0.75) the first
// point (4,12.5) lands at (6,12.375).
void Check(QPainter& p, QColor c = kGreen, QPointF at = {0, 0}, double s = 1) {
  QPainterPath path;
  path.moveTo(at + QPointF(4, 12.5) * s);
  path.lineTo(at + QPointF(9.5, 18) * s);
  path.lineTo(at + QPointF(20, 6) * s);
  p.setPen(Stroke(c, 3.2 * s));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

// Two diagonals of the 12 x 12 square centred on (12,12).
void Cross(QPainter& p, QColor c = kRed) {
  p.setPen(Stroke(c, 3.2));
  p.drawLine(QPointF(6, 6), QPointF(18, 18));
  p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

// The outline is the fill darkened by 30 percent; the default rectangle runs from 2.5 to 21.5, a
// 19-unit disc centred in the box.
void Disc(QPainter& p, QColor fill, QRectF r = {2.5, 2.5, 19, 19}) {
  p.setPen(QPen(fill.darker(130), 1.2));
  p.setBrush(fill);
  p.drawEllipse(r);
}

// Pixel size is in painter units, so at scale 2 a 14-unit letter is drawn 28 device pixels high;
// the Tahoma faces are the ones main() registers, and without them Qt's font matching picks
// another family.
void Letter(QPainter& p, const QString& text, QColor c, QRectF r = {2.5, 2.5, 19, 19}, int px = 14) {
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(px);
  f.setBold(true);
  p.setFont(f);
  p.setPen(c);
  p.drawText(r, Qt::AlignCenter, text);
}

// Draws the shaft, then a filled triangular head built from d, the unit direction, and n, its
// normal; the tip lies 2 units beyond to, the base 5 units back with half-width 5. from and to
// must differ, or the division by the length yields NaN.
void Arrow(QPainter& p, QPointF from, QPointF to, QColor c, double w = 3) {
  p.setPen(Stroke(c, w));
  p.drawLine(from, to);
  // Example: from (4,12) to (18,12) gives d (1,0), n (0,1) and head corners (20,12), (13,17) and
  // (13,7).
  const QPointF d = (to - from) / std::hypot((to - from).x(), (to - from).y());
  const QPointF n(-d.y(), d.x());
  QPainterPath head;
  head.moveTo(to + d * 2);
  head.lineTo(to - d * 5 + n * 5);
  head.lineTo(to - d * 5 - n * 5);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(head);
}

// drawArc takes angles in sixteenths of a degree, counterclockwise from three o'clock, leaving an
// 80-degree gap at the upper right; the head sits at the top of the circle (y 4) on the arc's
// start end, and dir mirrors its x offsets so it points right for clockwise and left otherwise.
void CircleArrow(QPainter& p, QColor c, bool clockwise = true) {
  p.setPen(Stroke(c, 2.8));
  p.setBrush(Qt::NoBrush);
  const QRectF r(4, 4, 16, 16);
  p.drawArc(r, clockwise ? 100 * 16 : 80 * 16, clockwise ? 280 * 16 : -280 * 16);
  QPainterPath head;
  const double x = clockwise ? 12.5 : 11.5, dir = clockwise ? 1 : -1;
  head.moveTo(x - dir * 1, 0.8);
  head.lineTo(x + dir * 5.5, 4);
  head.lineTo(x - dir * 1, 7.2);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(head);
}

// Ruled lines start 3.5 units below the top and repeat every 2.5 units while they stay 1.5 above
// the bottom; the 8-unit sheets in "print" get lines at 5.5 and 8 units below their top edge.
void Page(QPainter& p, QRectF r) {
  p.setPen(QPen(kGrey, 1.2));
  p.setBrush(kPaper);
  p.drawRect(r);
  p.setPen(QPen(kGrey.lighter(150), 1));
  for (double y = r.top() + 3.5; y < r.bottom() - 1.5; y += 2.5)
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// Label and shutter are fractions of r, so the same drawing works for the full 18-unit floppy and
// the 15-unit one in "savenew".
void Floppy(QPainter& p, QRectF r = {3, 3, 18, 18}) {
  p.setPen(QPen(kDark, 1.2));
  p.setBrush(kBlue);
  p.drawRoundedRect(r, 1.5, 1.5);
  p.setBrush(kPaper);
  p.drawRect(QRectF(r.left() + r.width() * 0.22, r.top() + 1, r.width() * 0.56, r.height() * 0.36));
  p.setBrush(QColor(0xdd, 0xdd, 0xdd));
  p.drawRect(QRectF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.58, r.width() * 0.5, r.height() * 0.4));
}

// An 8-unit plus centred on c, used as the "new" badge at the lower right corner (18,18).
void Plus(QPainter& p, QPointF c, QColor col = kGreen) {
  p.setPen(Stroke(col, 2.6));
  p.drawLine(c + QPointF(-4, 0), c + QPointF(4, 0));
  p.drawLine(c + QPointF(0, -4), c + QPointF(0, 4));
}

// Two 4.5-unit bars with a 3-unit gap, centred on x 12.
void PauseBars(QPainter& p, QColor c = kGold) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(6, 4, 4.5, 16), 1, 1);
  p.drawRoundedRect(QRectF(13.5, 4, 4.5, 16), 1, 1);
}

// A right-pointing triangle with a border 30 percent darker than its fill.
void Triangle(QPainter& p, QColor c) {
  QPainterPath t;
  t.moveTo(7, 4);
  t.lineTo(20, 12);
  t.lineTo(7, 20);
  t.closeSubpath();
  p.setPen(QPen(c.darker(130), 1));
  p.setBrush(c);
  p.drawPath(t);
}

// Two rows 10 units apart, each an 8-unit box and a grey line beside it; the tick is scaled to
// 0.4, so in the first box its first point is (4,12.5) x 0.4 + (2.5,2.5) = (4.1,7.5).
void Boxes(QPainter& p, bool ticked) {
  for (int i = 0; i < 2; ++i) {
    const QRectF box(3, 3 + i * 10, 8, 8);
    p.setPen(QPen(kDark, 1.2));
    p.setBrush(kPaper);
    p.drawRect(box);
    if (ticked) Check(p, kGreen, box.topLeft() + QPointF(-0.5, -0.5), 0.4);
    p.setPen(QPen(kGrey, 2));
    p.drawLine(QPointF(14, 7 + i * 10), QPointF(21, 7 + i * 10));
  }
}

// A bracket open to the left, which the login and logout arrows enter or leave.
void Bracket(QPainter& p) {
  p.setPen(Stroke(kGrey, 2.4));
  p.setBrush(Qt::NoBrush);
  QPainterPath b;
  b.moveTo(12, 4);
  b.lineTo(20, 4);
  b.lineTo(20, 20);
  b.lineTo(12, 20);
  p.drawPath(b);
}

// Bow, shaft and two teeth in gold, then a paper-coloured hole punched into the bow.
void Key(QPainter& p) {
  p.setPen(QPen(kGold.darker(140), 1.2));
  p.setBrush(kGold);
  p.drawEllipse(QRectF(3, 8, 9, 9));
  p.drawRect(QRectF(11, 11, 10, 3));
  p.drawRect(QRectF(16, 14, 2, 3));
  p.drawRect(QRectF(19, 14, 2, 4));
  p.setBrush(kPaper);
  p.drawEllipse(QRectF(5.5, 10.5, 3, 3));
}

// The dollar sign is 75 percent of the rect's height, truncated: a 14-unit coin gets a 10-pixel
// sign.
void Coin(QPainter& p, QRectF r = {3, 3, 18, 18}) {
  Disc(p, kGold, r);
  Letter(p, QStringLiteral("$"), kPaper, r, static_cast<int>(r.height() * 0.75));
}

// The table is built once, on the first call, as a function-local static. Each entry draws in the
// 24 x 24 box and Render scales it. main() looks names up with at(), so a name that is not in the
// table throws std::out_of_range.
const std::map<std::string, Draw>& Art() {
  static const std::map<std::string, Draw> art = {
      {"ok", [](QPainter& p) { Check(p); }},
      {"cancel", [](QPainter& p) { Cross(p); }},
      {"help",
       [](QPainter& p) {
         Disc(p, kBlue);
         Letter(p, QStringLiteral("?"), kPaper);
       }},
      {"yes",
       [](QPainter& p) {
         Disc(p, kGreen);
         // Scaled to 0.75 and moved by (3,3), the tick fits inside the 19-unit disc.
         Check(p, kPaper, {3, 3}, 0.75);
       }},
      {"no",
       [](QPainter& p) {
         p.setPen(Stroke(kRed, 2.8));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QRectF(4, 4, 16, 16));
         // The slash runs from the lower left to the upper right, inside the 16-unit ring.
         p.drawLine(QPointF(6.5, 17.5), QPointF(17.5, 6.5));
       }},
      {"close",
       [](QPainter& p) {
         p.setPen(QPen(kDark, 1.2));
         p.setBrush(QColor(0x9c, 0x6b, 0x3c));
         p.drawRect(QRectF(4, 3, 11, 18));
         p.setBrush(kGold);
         p.drawEllipse(QRectF(11, 11, 2.5, 2.5));
         // The arrow starts at the door knob and leaves the door past its right edge at 15.
         Arrow(p, {12, 12}, {21, 12}, kRed, 2.4);
       }},
      {"abort",
       [](QPainter& p) {
         QPolygonF oct;
         for (int i = 0; i < 8; ++i) {
           // Vertices at 22.5 + 45i degrees give an octagon with flat edges facing up, down, left
           // and right, 9.5 units from the centre.
           const double a = (22.5 + 45 * i) * M_PI / 180;
           oct << QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
         }
         p.setPen(QPen(kRed.darker(130), 1));
         p.setBrush(kRed);
         p.drawPolygon(oct);
         p.setPen(Stroke(kPaper, 2.4));
         p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
       }},
      {"retry", [](QPainter& p) { CircleArrow(p, kGreen); }},
      {"ignore",
       [](QPainter& p) {
         p.setPen(Stroke(kGrey, 2.4));
         p.setBrush(Qt::NoBrush);
         QPainterPath arc;
         arc.moveTo(3, 16);
         arc.cubicTo(6, 4, 15, 4, 18, 14);
         p.drawPath(arc);
         // The head continues the curve downward past its end near (18,14), over the red dot.
         Arrow(p, {17, 10}, {19, 16}, kGrey, 2.4);
         p.setPen(Qt::NoPen);
         p.setBrush(kRed);
         p.drawEllipse(QRectF(8.5, 15, 5, 5));
       }},
      // The message box glyphs: white signs on coloured discs.
      {"ok_disc",
       [](QPainter& p) {
         Disc(p, kGreen);
         Check(p, kPaper, {3, 3}, 0.75);
       }},
      {"no_entry_disc",
       [](QPainter& p) {
         Disc(p, kRed);
         p.setPen(Qt::NoPen);
         p.setBrush(kPaper);
         p.drawRoundedRect(QRectF(6.5, 10.5, 11, 3), 1, 1);
       }},
      {"cross_disc",
       [](QPainter& p) {
         Disc(p, kRed);
         p.setPen(Stroke(kPaper, 2.6));
         p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
         p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
       }},
      {"arrow_disc",
       [](QPainter& p) {
         Disc(p, kGreen);
         Arrow(p, {7, 12}, {15, 12}, kPaper, 2.6);
       }},
      {"all",
       [](QPainter& p) {
         // Two ticks at 0.85 size, the second moved down and right and darkened so both stay
         // distinct where they overlap.
         Check(p, kGreen, {-3, -2}, 0.85);
         Check(p, kGreen.darker(130), {5, 3}, 0.85);
       }},
      {"apply",
       [](QPainter& p) {
         p.setPen(QPen(kGreen, 2));
         p.setBrush(Qt::NoBrush);
         p.drawRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
         Check(p, kGreen, {2, 2}, 0.85);
       }},
      {"keyboard",
       [](QPainter& p) {
         p.setPen(QPen(kDark, 1.2));
         p.setBrush(QColor(0xe6, 0xe6, 0xe6));
         p.drawRoundedRect(QRectF(1.5, 6, 21, 13), 2, 2);
         p.setPen(Qt::NoPen);
         p.setBrush(kDark);
         // Two rows of six keys, 3.1 units apart across and 3.2 down, and a space bar under them.
         for (int r = 0; r < 2; ++r)
           for (int c = 0; c < 6; ++c) p.drawRect(QRectF(3.5 + c * 3.1, 8.5 + r * 3.2, 2, 2));
         p.drawRect(QRectF(6.5, 15, 11, 2));
       }},
      {"login",
       [](QPainter& p) {
         Bracket(p);
         // The login arrow ends at 14, inside the bracket; the logout arrow starts inside and ends
         // at 21, past the bracket's right side at 20.
         Arrow(p, {2, 12}, {14, 12}, kGreen);
       }},
      {"logout",
       [](QPainter& p) {
         Bracket(p);
         Arrow(p, {10, 12}, {21, 12}, kRed);
       }},
      {"continue", [](QPainter& p) { Triangle(p, kGreen); }},
      {"discard",
       [](QPainter& p) {
         p.setPen(QPen(kDark, 1.2));
         p.setBrush(QColor(0xb0, 0xb6, 0xbd));
         p.drawRect(QRectF(6, 7, 12, 14));
         p.drawRect(QRectF(4, 4.5, 16, 2.5));
         p.drawRect(QRectF(10, 2.5, 4, 2));
         p.setPen(QPen(kDark, 1));
         for (double x : {9.0, 12.0, 15.0}) p.drawLine(QPointF(x, 9.5), QPointF(x, 18.5));
       }},
      {"hold", [](QPainter& p) { PauseBars(p); }},
      {"holdnew",
       [](QPainter& p) {
         // save and restore limit the 3-unit shift to the bars, so the plus is drawn at its own
         // place.
         p.save();
         p.translate(-3, 0);
         PauseBars(p);
         p.restore();
         Plus(p, {18, 18});
       }},
      {"savenew",
       [](QPainter& p) {
         // A 15-unit floppy in the upper left leaves the lower right corner for the plus.
         Floppy(p, {2, 2, 15, 15});
         Plus(p, {18, 18});
       }},
      {"switch",
       [](QPainter& p) {
         Arrow(p, {3, 8}, {18, 8}, kBlue, 2.6);
         Arrow(p, {21, 16}, {6, 16}, kBlue, 2.6);
       }},
      {"update", [](QPainter& p) { CircleArrow(p, kBlue); }},
      {"auth", [](QPainter& p) { Key(p); }},
      {"back",
       [](QPainter& p) {
         Arrow(p, {20, 12}, {6, 12}, kBlue, 3.4);
       }},
      {"print",
       [](QPainter& p) {
         // Order matters: the printer body covers the lower end of the feeding sheet, and the
         // printed sheet is drawn over the body.
         Page(p, {6, 2, 12, 8});
         p.setPen(QPen(kDark, 1.2));
         p.setBrush(QColor(0x8a, 0x93, 0x9c));
         p.drawRoundedRect(QRectF(2, 9, 20, 9), 1.5, 1.5);
         Page(p, {6, 14, 12, 8});
         p.setPen(Qt::NoPen);
         p.setBrush(kGreen);
         p.drawEllipse(QRectF(18, 11, 2, 2));
       }},
      {"preview",
       [](QPainter& p) {
         Page(p, {3, 2, 13, 17});
         p.setPen(Stroke(kDark, 3));
         // The handle is drawn before the lens, so the lens covers the handle's inner end.
         p.drawLine(QPointF(16, 16), QPointF(21, 21));
         p.setPen(QPen(kDark, 1.6));
         p.setBrush(QColor(0xcf, 0xe6, 0xfa));
         p.drawEllipse(QRectF(8, 8, 9, 9));
       }},
      {"up",
       [](QPainter& p) {
         Arrow(p, {12, 20}, {12, 6}, kBlue, 3.4);
       }},
      {"down",
       [](QPainter& p) {
         Arrow(p, {12, 4}, {12, 18}, kBlue, 3.4);
       }},
      {"left",
       [](QPainter& p) {
         Arrow(p, {20, 12}, {6, 12}, kBlue, 3.4);
       }},
      {"right",
       [](QPainter& p) {
         Arrow(p, {4, 12}, {18, 12}, kBlue, 3.4);
       }},
      {"payment",
       [](QPainter& p) {
         // The rear coin is drawn first so the front one covers it.
         Coin(p, {8, 8, 14, 14});
         Coin(p, {2, 2, 14, 14});
       }},
      {"refund",
       [](QPainter& p) {
         Coin(p, {7, 2, 15, 15});
         Arrow(p, {14, 20}, {3, 20}, kRed, 2.4);
       }},
      {"save", [](QPainter& p) { Floppy(p); }},
      {"selectall", [](QPainter& p) { Boxes(p, true); }},
      {"unhold", [](QPainter& p) { Triangle(p, kGold); }},
      {"reverse",
       [](QPainter& p) {
         p.setPen(Stroke(kBlue, 2.8));
         p.setBrush(Qt::NoBrush);
         QPainterPath u;
         // Up the right side, over the top and down the left; the arrow then finishes the left leg
         // downward.
         u.moveTo(19, 20);
         u.lineTo(19, 10);
         u.cubicTo(19, 3, 8, 3, 8, 10);
         u.lineTo(8, 14);
         p.drawPath(u);
         Arrow(p, {8, 12}, {8, 19}, kBlue, 2.8);
       }},
      {"reset", [](QPainter& p) { CircleArrow(p, kRed, false); }},
      {"copy",
       [](QPainter& p) {
         Page(p, {3, 2, 12, 15});
         Page(p, {9, 7, 12, 15});
       }},
      {"edit",
       [](QPainter& p) {
         p.save();
         // The pencil is drawn upright around the box centre and turned 45 degrees: body from -10
         // to 5, eraser above it, tip down to 10.
         p.translate(12, 12);
         p.rotate(45);
         p.setPen(QPen(kDark, 1));
         p.setBrush(kGold);
         p.drawRect(QRectF(-3, -10, 6, 15));
         p.setBrush(QColor(0xe8, 0x9a, 0xa0));
         p.drawRect(QRectF(-3, -12, 6, 2.5));
         QPainterPath tip;
         tip.moveTo(-3, 5);
         tip.lineTo(3, 5);
         tip.lineTo(0, 10);
         tip.closeSubpath();
         p.setBrush(QColor(0xf1, 0xd9, 0xb5));
         p.drawPath(tip);
         p.restore();
       }},
      {"unselectall", [](QPainter& p) { Boxes(p, false); }},
  };
  return art;
}

// The transparent fill leaves every pixel the glyph does not touch at alpha 0; the scale maps the
// 24-unit art onto size, 2.0 for 48 and 0.75 for the 18-pixel kit glyphs.
QImage Render(const Draw& draw, int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(size / 24.0, size / 24.0);
  draw(p);
  return img;
}

// The disabled image: the normal one in light grey, its shape kept.
QImage Disabled(const QImage& normal) {
  // The non-premultiplied format lets each pixel's colour be read apart from its alpha. Grey level
  // 0 to 255 is mapped into 150 to 230, and alpha drops to three quarters (255 becomes 191), so
  // dark strokes turn light grey and the shape is kept.
  QImage out = normal.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const int a = qAlpha(row[x]);
      const int g = 150 + qGray(row[x]) * 80 / 255;
      row[x] = qRgba(g, g, g, a * 3 / 4);
    }
  }
  return out;
}

// The elevation shield (24 x 24), one image.
void Shield(QPainter& p) {
  // Draws in pixel units with no scaling, which is why main() only draws it at scale 1. The
  // outline is drawn before the clip, so the gold top-right and bottom-left quarters cover the
  // inner half of the outline where they lie.
  QPainterPath s;
  s.moveTo(12, 1.5);
  s.lineTo(21, 4.5);
  s.cubicTo(21, 13, 18, 19, 12, 22.5);
  s.cubicTo(6, 19, 3, 13, 3, 4.5);
  s.closeSubpath();
  p.setPen(QPen(kDark, 1.2));
  p.setBrush(kBlue);
  p.drawPath(s);
  p.setClipPath(s);
  p.setPen(Qt::NoPen);
  p.setBrush(kGold);
  p.drawRect(QRectF(12, 0, 12, 12));
  p.drawRect(QRectF(0, 12, 12, 12));
}

// A single image with no disabled half; the painter is ended before saving so the image is no
// longer being painted on, and the result is QImage::save's.
bool SavePicture(const QString& folder, const QString& name, void (*draw)(QPainter&), int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  p.end();
  return img.save(folder + "/" + name + ".png");
}

// Builds the strip with the normal image at x 0 and the disabled one at x size; at scale 2 a
// product glyph is 48 pixels, giving a 96 x 48 strip.
bool Save(const QString& folder, const QString& name, const Draw& draw, int size) {
  const QImage normal = Render(draw, size);
  QImage strip(size * 2, size, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.drawImage(0, 0, normal);
  p.drawImage(size, 0, Disabled(normal));
  p.end();
  return strip.save(folder + "/" + name + ".png");
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform needs no display; it must be set before QGuiApplication is created.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Debian's fonts-wine Tahoma, which fontconfig does not scan.
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"));
  // atoi gives 0 for text that is no number, which the check below rejects like any scale under 1.
  const int scale = argc > 2 ? std::atoi(argv[2]) : 1;
  if (argc < 2 || scale < 1) {
    std::fprintf(stderr, "usage: glyph_art <output folder> [scale]\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // "@2x" at scale 2, nothing at scale 1.
  const QString suffix = scale > 1 ? QStringLiteral("@%1x").arg(scale) : QString();
  // The result is not checked; a folder that cannot be made shows up as failed saves.
  QDir().mkpath(folder);
  // Product kinds: numbered bitmaps 30101 to 30136.
  const std::pair<int, const char*> product[] = {
      {30101, "apply"},         {30102, "no_entry_disc"}, {30103, "close"},   {30104, "help"},    {30105, "keyboard"},
      {30106, "login"},         {30107, "logout"},        {30108, "ok_disc"}, {30109, "ok_disc"}, {30110, "cross_disc"},
      {30111, "no_entry_disc"}, {30112, "arrow_disc"},    {30113, "discard"}, {30114, "hold"},    {30115, "holdnew"},
      {30116, "savenew"},       {30117, "switch"},        {30118, "update"},  {30119, "auth"},    {30120, "back"},
      {30121, "print"},         {30122, "preview"},       {30123, "up"},      {30124, "down"},    {30125, "left"},
      {30126, "right"},         {30127, "payment"},       {30128, "refund"},  {30129, "save"},    {30130, "selectall"},
      {30131, "unhold"},        {30132, "reverse"},       {30133, "reset"},   {30134, "copy"},    {30135, "edit"},
      {30136, "unselectall"},
  };
  // ok collects failures with &=, so every file is still attempted after one fails, and the exit
  // code is 1 if any failed.
  bool ok = true;
  // Several ids share one drawing: 30108 and 30109 both use ok_disc, and 30102 and 30111 both use
  // no_entry_disc.
  for (const auto& [id, art] : product) ok &= Save(folder, QString::number(id) + suffix, Art().at(art), 24 * scale);
  // Kit kinds: named bitmaps.
  const std::pair<const char*, const char*> kit[] = {
      {"BBOK", "ok"},       {"BBCANCEL", "cancel"}, {"BBHELP", "help"},   {"BBYES", "yes"},       {"BBNO", "no"},
      {"BBCLOSE", "close"}, {"BBABORT", "abort"},   {"BBRETRY", "retry"}, {"BBIGNORE", "ignore"}, {"BBALL", "all"},
  };
  for (const auto& [name, art] : kit) ok &= Save(folder, QString::fromLatin1(name) + suffix, Art().at(art), 18 * scale);
  // The shield is written only at scale 1, so no "@2x" shield is made.
  if (scale == 1) ok &= SavePicture(folder, QStringLiteral("SHIELD"), Shield, 24);
  return ok ? 0 : 1;
}
