#pragma once
// The fonts a rich label draws with, each measured once: its line height (the height of "W"),
// ascent, blank width and the widths of the words already measured in it. Kerning is off, as on
// the platform's canvas, so the width of a run of words is the sum of their widths.
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <memory>
#include <unordered_map>

namespace rudoz::ui {

// Font style bits.
inline constexpr int fsBold = 1;
inline constexpr int fsItalic = 2;
inline constexpr int fsUnderline = 4;
inline constexpr int fsStrikeOut = 8;

// What the canvas font is made of (its colour is kept beside it).
struct RichFontDesc {
  QString Name;
  int Size = 8;  // points
  int Style = 0;
  int Charset = 1;  // DEFAULT_CHARSET
  friend bool operator==(const RichFontDesc&, const RichFontDesc&) = default;
};

struct RichFont {
  explicit RichFont(const RichFontDesc& desc);
  RichFontDesc Desc;
  QFont Font;
  QFontMetrics Metrics;
  int Height;  // of "W"
  int Ascent;
  int Blank;  // width of one blank
  // The width of a text in this font (words are remembered).
  int Width(QStringView text);

 private:
  QHash<QString, int> words_;
};

// The fonts of one label; emptied when the label's font changes.
struct RichFontCache {
  RichFont* Get(const RichFontDesc& desc);
  void Clear() { fonts_.clear(); }

 private:
  std::unordered_map<std::size_t, std::vector<std::unique_ptr<RichFont>>> fonts_;
};

// The description of a QFont (size in points, at least 1).
RichFontDesc DescOf(const QFont& font);

}  // namespace rudoz::ui
