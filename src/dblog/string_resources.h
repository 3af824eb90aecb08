#pragma once
// The program's string resources: user-visible texts kept by number so that they can be
// translated without touching the code that uses them.
#include <string>

namespace rudoz {

// The text of string resource id (Windows-1252), or empty when the program has none.
std::string LoadResString(int id);

}  // namespace rudoz
