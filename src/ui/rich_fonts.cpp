#include "ui/rich_fonts.h"

#include <QHashFunctions>
#include <cmath>

namespace rudoz::ui {
namespace {

QFont MakeFont(const RichFontSpec& spec) {
  QFont font(spec.Name);
  font.setPointSize(spec.Size);
  font.setBold((spec.Style & fsBold) != 0);
  font.setItalic((spec.Style & fsItalic) != 0);
  font.setUnderline((spec.Style & fsUnderline) != 0);
  font.setStrikeOut((spec.Style & fsStrikeOut) != 0);
  font.setKerning(false);
  return font;
}

}  // namespace

RichFont::RichFont(const RichFontSpec& spec)
    : Spec(spec),
      Font(MakeFont(spec)),
      Metrics(Font),
      Height(Metrics.height()),
      Ascent(Metrics.ascent()),
      Blank(Metrics.horizontalAdvance(QLatin1Char(' '))) {}

int RichFont::Width(QStringView text) {
  if (text.size() > 64) return Metrics.horizontalAdvance(text.toString());
  const QString key = text.toString();
  auto it = words_.constFind(key);
  if (it != words_.constEnd()) return *it;
  const int width = Metrics.horizontalAdvance(key);
  if (words_.size() < 65536) words_.insert(key, width);
  return width;
}

RichFont* RichFontCache::Get(const RichFontSpec& spec) {
  const std::size_t hash = qHash(spec.Name) ^ (static_cast<std::size_t>(spec.Size) << 8) ^
                           (static_cast<std::size_t>(spec.Style) << 4) ^ (static_cast<std::size_t>(spec.Charset) << 20);
  auto& bucket = fonts_[hash];
  for (auto& font : bucket)
    if (font->Spec == spec) return font.get();
  bucket.push_back(std::make_unique<RichFont>(spec));
  return bucket.back().get();
}

RichFontSpec SpecOf(const QFont& font) {
  RichFontSpec spec;
  spec.Name = font.family();
  int size = font.pointSize();
  if (size <= 0) size = static_cast<int>(std::lround(font.pixelSize() * 72.0 / 96.0));
  spec.Size = size < 1 ? 1 : size;
  spec.Style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0) |
               (font.strikeOut() ? fsStrikeOut : 0);
  return spec;
}

}  // namespace rudoz::ui
