#pragma once
// The one font of the program's forms: 8 points, bold or not, in the family the form is
// designed with ("MS Sans Serif", which the program draws with Tahoma, see fonts.h) or the one
// the kit's form styling gives it ("Tahoma"). Message boxes and the computer browser use it
// as well, as the platform's own dialogs use the desktop's dialog font.
#include <QFont>

namespace rudoz::ui {

inline constexpr const char* kDesignFontFamily = "MS Sans Serif";
inline constexpr const char* kStyledFontFamily = "Tahoma";

QFont FormFont(bool bold = false, const char* family = kDesignFontFamily);

}  // namespace rudoz::ui
