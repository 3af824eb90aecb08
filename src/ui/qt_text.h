#pragma once
// The one conversion between the tool's Windows-1252 texts and Qt's strings, and between the
// platform's blue-green-red colour numbers and Qt's colours.
#include <QColor>
#include <QString>
#include <string>
#include <string_view>

#include "platform/colors.h"

namespace rudoz {

QString ToQString(std::string_view ansi);
std::string FromQString(const QString& text);
QColor ToQColor(TColor color);

}  // namespace rudoz
