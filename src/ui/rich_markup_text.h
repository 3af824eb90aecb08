#pragma once
// The markup text of a rich label's caption: white space kept as tab and line-break elements
// (or folded into blanks), and the "&" accelerator turned into an underlined letter.
#include <optional>
#include <string>
#include <string_view>

namespace rudoz::ui {

struct RichMarkupText {
  std::string Text;
  // The accelerator character, when the caption has one and accelerators are shown.
  std::optional<char> Accelerator;
};

// With preserveWhiteSpace each tab becomes "<tab/>" and each line break (CR LF, CR or LF)
// "<br/>"; without it every character with code 1 to 31 becomes a blank and runs of blanks
// shrink to one. With showAccelChar the character after the last single "&" becomes
// "<u>c</u>", "&&" becomes "&", other single "&" are dropped; the five entities and numeric
// character references are left as they are.
RichMarkupText GetLabelText(std::string_view caption, bool preserveWhiteSpace, bool showAccelChar);

}  // namespace rudoz::ui
