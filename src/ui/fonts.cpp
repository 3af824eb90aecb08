#include "ui/fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace rudoz {

bool InstallProductFonts() {
  static const bool installed = [] {
    // Only the regular face. The outlines of Wine's bold face (tahomabd.ttf) are hardly
    // heavier than the regular ones: its weight lives in its embedded one-bit bitmaps, which
    // smoothed text does not use, so bold text drawn from them looks lighter and wider than the
    // regular text beside it. Without the bold face, bold is drawn from the regular outlines
    // made heavier by the font engine, which reads as bold at every size and scale.
    const QString path = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    const bool ok = QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0;
    // Wine's "MS Sans Serif" has no bold face, and the windows need one; Tahoma, which Windows
    // itself puts in its place in dialogs, can be drawn bold.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"));
    return ok;
  }();
  return installed;
}

}  // namespace rudoz
