#pragma once
// Formatting of catalogue texts, which come from outside the program: a text whose placeholders
// do not fit the arguments is shown as it stands instead of failing, and the text shown for an
// id the catalogue does not know.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/format.h"

namespace rudoz::messages {

using platform::FormatArg;
using platform::FormatArgs;

// The text formatted with the arguments (the platform's Format); on any failure the text itself.
std::string SafeFormat(std::string_view text, FormatArgs args) noexcept;

// "Internal error <id>", followed by " <first argument> " when there are arguments. The first
// argument is shown as text whatever its kind (a number in decimal, a float in its shortest form).
std::string InternalErrorText(std::int32_t id, FormatArgs args);

}  // namespace rudoz::messages
