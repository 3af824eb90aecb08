#include "ui/form_font.h"

namespace rudoz::ui {

QFont FormFont(bool bold, const char* family) {
  QFont font(QString::fromLatin1(family));
  // 8 points: 11 pixels at the 96 pixels per inch the forms are designed for; a denser screen
  // scales the whole window (device pixel ratio) rather than the font alone.
  font.setPointSize(8);
  font.setBold(bold);
  return font;
}

}  // namespace rudoz::ui
