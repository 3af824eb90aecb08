#pragma once
// Small text helpers of the native database layer: trimming as the connection parameters are read, and Windows path
// pieces.
#include <string>
#include <string_view>

namespace rudoz::nativedb {

// Removes every byte up to the blank (control characters and blanks) at both ends.
std::string_view TrimBlanks(std::string_view s);
bool IsBlank(std::string_view s);

// Path pieces; '\', '/' and the drive's ':' delimit.
bool IsPathDelimiter(char c);
// "C:" or "\\server\share" at the start, else empty.
std::string_view ExtractFileDrive(std::string_view path);
// The part after the last delimiter.
std::string_view ExtractFileName(std::string_view path);
// The part up to and including the last delimiter.
std::string_view ExtractFilePath(std::string_view path);
// The name without the extension that starts at its last '.' after the last delimiter.
std::string_view RemoveExtension(std::string_view path);

}  // namespace rudoz::nativedb
