#pragma once
// The one table of the platform's colour names ("clRed", "clBtnFace", ...) and their numbers,
// and the conversions between colour texts and colours that markup and settings use.
#include <optional>
#include <string>
#include <string_view>

#include "platform/colors.h"

namespace rudoz::platform {

// The colour of a name, matched ignoring case; nullopt for a name not in the table.
std::optional<TColor> IdentToColor(std::string_view name);
// A name from the table, or a number (decimal, or hexadecimal after "$" / "0x": $00BBGGRR);
// nullopt when the text is neither.
std::optional<TColor> StringToColor(std::string_view text);
// The table's name of a colour, or "$00BBGGRR" (eight hexadecimal digits) for other numbers.
std::string ColorToString(TColor color);

}  // namespace rudoz::platform
