#include "ui/fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace rudoz {

bool InstallProductFonts() {
  static const bool installed = [] {
    bool ok = true;
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf"}) {
      const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file);
      if (!QFile::exists(path) || QFontDatabase::addApplicationFont(path) < 0) ok = false;
    }
    // Wine's "MS Sans Serif" has no bold face, and the windows need one; Tahoma, which Windows
    // itself puts in its place in dialogs, has both.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"));
    return ok;
  }();
  return installed;
}

}  // namespace rudoz
