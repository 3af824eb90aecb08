/*
 * Builds the fonts a rich label draws with and caches each one together with the word widths
 * measured in it. RichFontCache::Get hashes a description into a bucket and compares full
 * descriptions, creating a RichFont only when none matches. RichFont::Width then remembers widths
 * per string. DescOf reduces a QFont to such a description.
 */
#include "ui/rich_fonts.h"

#include <QHashFunctions>
#include <cmath>

namespace rudoz::ui {
namespace {

QFont MakeFont(const RichFontDesc& desc) {
  QFont font(desc.Name);
  font.setPointSize(desc.Size);
  font.setBold((desc.Style & fsBold) != 0);
  font.setItalic((desc.Style & fsItalic) != 0);
  font.setUnderline((desc.Style & fsUnderline) != 0);
  font.setStrikeOut((desc.Style & fsStrikeOut) != 0);
  // Without kerning, a word's width does not depend on its neighbours, which is what makes cached
  // word widths add up.
  font.setKerning(false);
  return font;
}

}  // namespace

RichFont::RichFont(const RichFontDesc& desc)
    : Desc(desc),
      Font(MakeFont(desc)),
      Metrics(Font),
      Height(Metrics.height()),
      Ascent(Metrics.ascent()),
      Blank(Metrics.horizontalAdvance(QLatin1Char(' '))) {}

int RichFont::Width(QStringView text) {
  // Texts over 64 characters are measured on every call and never stored.
  if (text.size() > 64) return Metrics.horizontalAdvance(text.toString());
  const QString key = text.toString();
  auto it = words_.constFind(key);
  if (it != words_.constEnd()) return *it;
  const int width = Metrics.horizontalAdvance(key);
  // At 65536 entries the table stops growing: further words are still measured, just not
  // remembered.
  if (words_.size() < 65536) words_.insert(key, width);
  return width;
}

RichFont* RichFontCache::Get(const RichFontDesc& desc) {
  // Different descriptions may share a hash, but the bucket is searched with full equality, so a
  // collision only costs a comparison.
  const std::size_t hash = qHash(desc.Name) ^ (static_cast<std::size_t>(desc.Size) << 8) ^
                           (static_cast<std::size_t>(desc.Style) << 4) ^ (static_cast<std::size_t>(desc.Charset) << 20);
  auto& bucket = fonts_[hash];
  for (auto& font : bucket)
    if (font->Desc == desc) return font.get();
  // Each RichFont sits behind a unique_ptr, so returned pointers keep their address as the bucket
  // grows, until Clear.
  bucket.push_back(std::make_unique<RichFont>(desc));
  return bucket.back().get();
}

RichFontDesc DescOf(const QFont& font) {
  RichFontDesc desc;
  desc.Name = font.family();
  int size = font.pointSize();
  // A pixel-sized font reports pointSize -1 and is converted at 96 dpi. For example, 16 px becomes
  // 12 points.
  if (size <= 0) size = static_cast<int>(std::lround(font.pixelSize() * 72.0 / 96.0));
  desc.Size = size < 1 ? 1 : size;
  desc.Style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0) |
               (font.strikeOut() ? fsStrikeOut : 0);
  return desc;
}

}  // namespace rudoz::ui
