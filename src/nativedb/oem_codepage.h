#pragma once
// Conversions between the Windows ANSI code page (Windows-1252) and the OEM code page (437)
// for sessions that talk to the database in OEM text. Characters the other code page lacks
// become '?'; the length never changes.
#include <string>
#include <string_view>

namespace rudoz::nativedb {

std::string AnsiToOem(std::string_view ansi);
std::string OemToAnsi(std::string_view oem);

}  // namespace rudoz::nativedb
