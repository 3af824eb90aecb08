#include "ui/qt_text.h"

#include <QApplication>
#include <QPalette>

#include "platform/cp1252.h"

namespace rudoz {

QString ToQString(std::string_view ansi) { return QString::fromStdU16String(cp1252::ToUtf16(ansi)); }

std::string FromQString(const QString& text) { return cp1252::FromUtf16(text.toStdU16String()); }

QColor ToQColor(TColor color) {
  // The system colours the windows use are all the window-text colour.
  if (color & 0x80000000u) return QApplication::palette().color(QPalette::WindowText);
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace rudoz
