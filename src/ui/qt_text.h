#pragma once
// The one place where the Windows-1252 texts of the tool become Qt strings and back.
#include <QString>
#include <string>
#include <string_view>

#include "platform/cp1252.h"

namespace rudoz::ui {

inline QString ToQt(std::string_view ansi) { return QString::fromStdU16String(cp1252::ToUtf16(ansi)); }
inline std::string FromQt(const QString& text) { return cp1252::FromUtf16(text.toStdU16String()); }

}  // namespace rudoz::ui
