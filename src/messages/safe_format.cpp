/*
 * Formats catalogue texts so that a placeholder mismatch never escapes as an exception, and builds
 * the fallback text for ids the catalogue does not know.
 */
#include "messages/safe_format.h"

namespace rudoz::messages {

std::string SafeFormat(std::string_view text, FormatArgs args) noexcept {
  try {
    return platform::Format(text, args);
  } catch (...) {
    // Copying the text can itself throw, so a second guard keeps the noexcept promise by returning
    // an empty string.
    try {
      return std::string(text);
    } catch (...) {
      return {};
    }
  }
}

namespace {

// The platform's %s takes texts only; the internal-error text names any first argument.
std::string AsText(const FormatArg& a) {
  using K = FormatArg::Kind;
  switch (a.kind()) {
    case K::String:
      return a.text();
    case K::Integer:
    case K::Int64:
      return platform::Format("%d", {a});
    case K::Extended:
      return platform::Format("%g", {a});
    case K::Pointer:
      return platform::Format("%p", {a});
  }
  // Reached for a kind none of the cases above handles, giving an empty text.
  return {};
}

}  // namespace

std::string InternalErrorText(std::int32_t id, FormatArgs args) {
  std::string text = platform::Format("Internal error %d", {id});
  if (!args.empty()) text += platform::Format(" %s ", {AsText(args[0])});
  return text;
}

}  // namespace rudoz::messages
