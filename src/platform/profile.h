#pragma once
// INI profile files as the profile calls read and write them (GetPrivateProfileIntA,
// WritePrivateProfileStringA), on files of this machine: sections and keys matched without
// regard to case, lines that are neither ignored, the rest of the file kept as it is when one
// value changes. A write replaces the whole file atomically: a reader, or a crash at any moment,
// sees the old file or the new one.
#include <cstdint>
#include <string>
#include <string_view>

namespace rudoz::platform {

// The value as a decimal integer (leading blanks, digits; reading stops at the first other
// character); the default when the file, section or key is missing; 0 for a negative value.
std::int32_t GetPrivateProfileInt(std::string_view section, std::string_view key, std::int32_t def,
                                  const std::string& hostPath);

// Sets key=value in the section, adding the key at the end of the section, or the section at the
// end of the file; a missing file is created (not its folder). False when the file cannot be
// read or written.
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& hostPath);

}  // namespace rudoz::platform
