#pragma once
// The markers of rich-label lists: the list types, numbers as decimal, letters (bijective base
// 26: A..Z, AA, AB, ...) and Roman numerals, and the symbol markers, which the product takes
// from the "Marlett" font. No such font ships with the system here, so the symbols are drawn as
// shapes of the size the glyph would have: disc (a filled dot), check (a check mark), triangle
// (a right-pointing triangle), circle (a ring), square (an outlined square) and box (a small
// filled square).
#include <QRect>
#include <cstdint>
#include <string>
#include <string_view>

class QPainter;
class QColor;

namespace rudoz::ui {

enum TListType {
  ltDecimal,
  ltUpperLetters,
  ltLowerLetters,
  ltUpperRoman,
  ltLowerRoman,
  ltImage,
  ltCustom,
  ltDisc,
  ltCheck,
  ltTriangle,
  ltCircle,
  ltSquare,
  ltBox,
};

// The list type of a "type" attribute (names matched ignoring case, first match wins, so "a"
// means upper-case letters and "XL" lower-case Roman numerals); unknown names count as decimal.
TListType ListTypeOf(std::string_view name);
// The number text of a counter for the numbering types. Letters and Roman numerals need a
// counter of 1 or more (nothing otherwise); Roman numerals above 39999 fall back to decimal
// digits so that a huge start value cannot make a text of millions of letters.
std::string ListNumberText(TListType type, std::int32_t counter);
// The point size of a symbol marker's glyph (triangle, circle and square use the current size).
int SymbolMarkerSize(TListType type, int currentSize);
// Draws a symbol marker into the square box.
void DrawSymbolMarker(QPainter& painter, TListType type, const QRect& box, const QColor& color);

}  // namespace rudoz::ui
