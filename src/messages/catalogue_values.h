#pragma once
// The platform's text-to-boolean conversion as the catalogue reader uses it (StrToBoolDef).
#include <string_view>

namespace rudoz::messages {

// "true"/"false" in any letter case, or a number (non-zero meaning true); otherwise the default.
bool TextToBoolDef(std::string_view text, bool def);

}  // namespace rudoz::messages
