#pragma once
// The platform's text-to-number and text-to-boolean conversions as the catalogue reader uses
// them (StrToIntDef, StrToBoolDef).
#include <cstdint>
#include <string_view>

namespace rudoz::messages {

// A 32-bit integer: optional leading blanks, a sign, decimal digits or "$"/"0x" and hexadecimal
// digits, nothing after; anything else (and overflow) gives the default.
std::int32_t TextToIntDef(std::string_view text, std::int32_t def);

// "true"/"false" in any letter case, or a number (non-zero meaning true); otherwise the default.
bool TextToBoolDef(std::string_view text, bool def);

}  // namespace rudoz::messages
