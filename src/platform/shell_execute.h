#pragma once
// ShellExecuteA: the shell opening a document or address for the user. Every call is recorded
// in the platform's journal as
//   ShellExecuteA <verb> "<file>" "<parameters>" "<directory>" <show>
// and then handed to the desktop's opener when the program has installed one (the tool does,
// tests do not), so that a web address opens in the user's browser.
#include <cstdint>
#include <functional>
#include <string_view>

namespace rudoz::platform {

inline constexpr int SW_SHOWNORMAL = 1;

// Opens a file or address; answers true when it was handed on.
using ShellOpener = std::function<bool(std::string_view file)>;
void SetShellOpener(ShellOpener opener);

// Returns a value above 32 for success, as the platform does (ERROR_FILE_NOT_FOUND, 2, when the
// opener refused the address).
std::intptr_t ShellExecuteA(std::uintptr_t window, std::string_view verb, std::string_view file,
                            std::string_view parameters, std::string_view directory, int show);

}  // namespace rudoz::platform
