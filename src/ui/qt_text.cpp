/*
 * Converts the program's Windows-1252 byte strings to and from Qt strings through UTF-16, and
 * turns a platform colour value into a QColor. A value with bit 31 set names a system colour,
 * whose low byte picks either a palette role of the running desktop or a fixed classic shade. Any
 * other value is read as packed $00BBGGRR.
 */
#include "ui/qt_text.h"

#include <QApplication>
#include <QPalette>

#include "platform/cp1252.h"

namespace rudoz {

// Decoding goes through cp1252::ToUtf16 and then Qt's UTF-16 constructor, so the result does not
// depend on any locale codec.
QString ToQString(std::string_view ansi) { return QString::fromStdU16String(cp1252::ToUtf16(ansi)); }

// This is the reverse of ToQString: characters that cp1252::FromUtf16 cannot map are handled by
// that function, not here.
std::string FromQString(const QString& text) { return cp1252::FromUtf16(text.toStdU16String()); }

QColor ToQColor(TColor color) {
  // Only bit 31 is tested. The switch reads the low byte alone, so bits 8 to 30 of a system colour
  // make no difference. The palette is fetched on each call, so a theme change shows at the next
  // paint.
  if (color & 0x80000000u) {
    // System colours from the desktop's palette; the rest as the platform's classic scheme.
    const QPalette palette = QApplication::palette();
    // Indexes not listed, such as 0x07 or 0x08, fall to the default and draw as window text.
    switch (color & 0xFF) {
      case 0x05:
        return palette.color(QPalette::Base);  // clWindow
      case 0x06:
        return palette.color(QPalette::Shadow);  // clWindowFrame
      case 0x0D:
        return palette.color(QPalette::Highlight);  // clHighlight
      case 0x0E:
        return palette.color(QPalette::HighlightedText);  // clHighlightText
      case 0x0F:
        return palette.color(QPalette::Button);  // clBtnFace
      case 0x10:
        return palette.color(QPalette::Dark);  // clBtnShadow
      case 0x11:
        return palette.color(QPalette::Disabled, QPalette::WindowText);  // clGrayText
      case 0x12:
        return palette.color(QPalette::ButtonText);  // clBtnText
      case 0x14:
        return palette.color(QPalette::Light);  // clBtnHighlight
      case 0x15:
        return palette.color(QPalette::Shadow);  // cl3DDkShadow
      case 0x16:
        return palette.color(QPalette::Midlight);  // cl3DLight
      case 0x17:
        return palette.color(QPalette::ToolTipText);  // clInfoText
      case 0x18:
        return palette.color(QPalette::ToolTipBase);  // clInfoBk
      case 0x1A:
        return palette.color(QPalette::Link);  // clHotLight
      case 0x00:
        return QColor(0xC8, 0xC8, 0xC8);  // clScrollBar
      case 0x01:
        return QColor(0x3A, 0x6E, 0xA5);  // clBackground
      case 0x02:
      case 0x1B:
        return QColor(0x0A, 0x24, 0x6A);  // active caption
      case 0x03:
      case 0x1C:
        return QColor(0x80, 0x80, 0x80);  // inactive caption
      case 0x04:
      case 0x1E:
        return palette.color(QPalette::Window);  // clMenu, clMenuBar
      case 0x0C:
        return QColor(0x80, 0x80, 0x80);  // clAppWorkSpace
      case 0x09:
        return QColor(Qt::white);  // clCaptionText
      case 0x0A:
      case 0x0B:
        return palette.color(QPalette::Button);  // borders
      case 0x13:
        return QColor(0xD4, 0xD0, 0xC8);  // clInactiveCaptionText
      case 0x1D:
        return palette.color(QPalette::Highlight);  // clMenuHighlight
      default:
        return palette.color(QPalette::WindowText);  // clWindowText, clMenuText
    }
  }
  // Red sits in the low byte. For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33,
  // and the top byte is dropped.
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace rudoz
