/*
 * Turns a catalogue text into a boolean: a number is tried first ("0.0" is false, "2" true), then
 * "true" or "false" in any letter case, and anything else gives the default.
 */
#include "messages/catalogue_values.h"

#include "platform/ignore_case.h"
#include "platform/str_to_int.h"

namespace rudoz::messages {

bool TextToBoolDef(std::string_view text, bool def) {
  if (auto number = platform::TryStrToFloat(text)) return *number != 0;
  if (platform::EqualsIgnoreCase(text, "true")) return true;
  if (platform::EqualsIgnoreCase(text, "false")) return false;
  return def;
}

}  // namespace rudoz::messages
