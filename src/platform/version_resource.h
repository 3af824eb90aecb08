#pragma once
// Version resources of Windows executables: found in the resource section of a PE file (32 or
// 64 bit) and queried by path ("\", "\VarFileInfo\Translation", "\StringFileInfo\<lang>\<name>")
// as the version API does. Every offset is checked: a damaged file is "no version resource".
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace rudoz::platform {

// The raw RT_VERSION resource of a PE image, or nullopt (error set: ERROR_RESOURCE_TYPE_NOT_FOUND
// for a PE without one, ERROR_BAD_FORMAT for bytes that are no PE image).
std::optional<std::vector<std::uint8_t>> ExtractVersionResource(std::string_view image, LONG& error);

inline constexpr LONG ERROR_BAD_FORMAT = 11;

// VerQueryValueA over a version block. Text values come back in Windows-1252 with their
// terminating NUL; length is what the API reports (characters for text, bytes otherwise).
bool VerQueryValue(const std::vector<std::uint8_t>& block, std::string_view subBlock, std::vector<std::uint8_t>& value,
                   std::uint32_t& length);

}  // namespace rudoz::platform
