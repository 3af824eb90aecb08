/*
 * Maps list "type" names to list types, makes the number text of a counter, and sizes and draws
 * the symbol markers. The layout asks ListTypeOf for a type. It then calls either ListNumberText
 * for a numbering type or SymbolMarkerSize and DrawSymbolMarker for a symbol type, each a pure
 * function of its arguments.
 */
#include "ui/list_markers.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "platform/ignore_case.h"

namespace rudoz::ui {

TListType ListTypeOf(std::string_view name) {
  struct Entry {
    std::string_view name;
    TListType type;
  };
  // Both "" and "1" give decimal. Matching ignores case, so "B" finds "b" and gives lower-case
  // letters.
  static constexpr Entry kTypes[] = {
      {"", ltDecimal},       {"1", ltDecimal},     {"A", ltUpperLetters},    {"b", ltLowerLetters},
      {"XXL", ltUpperRoman}, {"xl", ltLowerRoman}, {"image", ltImage},       {"custom", ltCustom},
      {"disc", ltDisc},      {"check", ltCheck},   {"triangle", ltTriangle}, {"circle", ltCircle},
      {"square", ltSquare},  {"box", ltBox},
  };
  for (const Entry& entry : kTypes)
    if (platform::EqualsIgnoreCase(entry.name, name)) return entry.type;
  return ltDecimal;
}

std::string ListNumberText(TListType type, std::int32_t counter) {
  switch (type) {
    case ltUpperLetters:
    case ltLowerLetters: {
      std::string text;
      const char first = type == ltUpperLetters ? 'A' : 'a';
      // Bijective base 26, built from the last letter. For 28: 27 % 26 = 1 gives 'B', then n = 27
      // / 26 = 1 puts 'A' in front, so "AB". A counter of 0 or less makes no letters.
      for (std::int64_t n = counter; n > 0; n = (n - 1) / 26)
        text.insert(text.begin(), static_cast<char>(first + (n - 1) % 26));
      return text;
    }
    case ltUpperRoman:
    case ltLowerRoman: {
      if (counter <= 0) return {};
      if (counter > 39999) return std::to_string(counter);
      static constexpr std::pair<int, std::string_view> kRoman[] = {
          {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
          {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
      std::string text;
      int n = counter;
      // Greedy from the largest value: 1994 takes M, CM, XC and IV, giving "MCMXCIV". With the
      // 39999 limit, at most 39 M's are written.
      for (auto [value, letters] : kRoman)
        for (; n >= value; n -= value) text += letters;
      // All the letters are upper-case A..Z, so shifting by 'a' - 'A' lowers them.
      if (type == ltLowerRoman)
        for (char& c : text) c = static_cast<char>(c - 'A' + 'a');
      return text;
    }
    default:
      return std::to_string(counter);
  }
}

int SymbolMarkerSize(TListType type, int currentSize) {
  switch (type) {
    case ltDisc:
    case ltCheck:
      return 10;
    case ltBox:
      return 5;
    default:
      return currentSize;
  }
}

void DrawSymbolMarker(QPainter& painter, TListType type, const QRect& box, const QColor& color) {
  // The painter state is saved and restored, so the caller's pen, brush and antialiasing stay as
  // they were.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The half-pixel inset keeps the outer half of a 1-pixel stroke inside the box.
  const QRectF r = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
  const double w = r.width(), h = r.height();
  const QPointF c = r.center();
  QPen pen(color);
  // The stroke scales with the box and is never thinner than 1: a 20-pixel box gets 2.
  pen.setWidthF(std::max(1.0, w / 10.0));
  switch (type) {
    case ltDisc: {
      // The dot's diameter is 0.4 of the width: 8 in a 20-pixel box.
      const double d = w * 0.4;
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      painter.drawEllipse(c, d / 2, d / 2);
      break;
    }
    case ltCheck: {
      // The check mark uses a heavier stroke: at least 1.5, or a seventh of the width.
      pen.setWidthF(std::max(1.5, w / 7.0));
      painter.setPen(pen);
      QPainterPath path;
      path.moveTo(r.left() + w * 0.2, r.top() + h * 0.5);
      path.lineTo(r.left() + w * 0.42, r.top() + h * 0.72);
      path.lineTo(r.left() + w * 0.8, r.top() + h * 0.28);
      painter.drawPath(path);
      break;
    }
    case ltTriangle: {
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      // The points are fractions of the box. The base stands at 35 % of the width, from 25 % to 75
      // % of the height, and the tip is at 70 % of the width, at mid height.
      const QPointF points[] = {{r.left() + w * 0.35, r.top() + h * 0.25},
                                {r.left() + w * 0.35, r.top() + h * 0.75},
                                {r.left() + w * 0.7, r.top() + h * 0.5}};
      painter.drawPolygon(points, 3);
      break;
    }
    case ltCircle: {
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      // The radius is 0.3 of each side, so the ring spans the middle 60 % of the box, like the
      // squares below.
      painter.drawEllipse(c, w * 0.3, h * 0.3);
      break;
    }
    case ltSquare: {
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(QRectF(c.x() - w * 0.3, c.y() - h * 0.3, w * 0.6, h * 0.6));
      break;
    }
    // Box is the filled counterpart of square.
    case ltBox: {
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      painter.drawRect(QRectF(c.x() - w * 0.3, c.y() - h * 0.3, w * 0.6, h * 0.6));
      break;
    }
    default:
      break;
  }
  painter.restore();
}

}  // namespace rudoz::ui
