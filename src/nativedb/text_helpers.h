#pragma once
// Small text helpers of the native database layer: blank connection parameters, and path pieces
// that also take '/' as delimiter, so that host paths work as well as Windows ones. Trimming
// itself is the platform's (Windows' Trim).
#include <string>
#include <string_view>

#include "platform/text.h"

namespace rudoz::nativedb {

// Nothing but blanks and control characters.
inline bool IsBlank(std::string_view s) { return platform::Trim(s).empty(); }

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
