#pragma once
// The glyph bitmaps of the button kinds, program resources loaded once per process on first use
// and shared by every button. A bitmap that cannot be loaded stays empty.
#include <QPixmap>
#include <QString>

namespace rudoz::ui {

// A named bitmap resource (":/res/bitmap/NAME.png"), e.g. "BBOK".
const QPixmap& SharedNamedGlyph(const QString& name);
// A numbered bitmap resource (":/res/bitmap/N.png"), e.g. 30108.
const QPixmap& SharedNumberedGlyph(int id);

}  // namespace rudoz::ui
