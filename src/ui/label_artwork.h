#pragma once
// Our own artwork for the pictures a rich label takes from the system or the program: the four
// message icons ("_error", "_warning", "_information", "_question", 32 x 32) and the globe
// "_web" (16 x 16) of the support link.
#include <QImage>
#include <string_view>

namespace rudoz::ui {

// The system icon of a message-icon name, or a null image for any other name.
QImage SystemMessageIcon(std::string_view name);
// The globe glyph.
QImage WebGlobeBitmap();

}  // namespace rudoz::ui
