#pragma once
// Whole-file reads of this machine's files.
#include <optional>
#include <string>

namespace rudoz::platform {

// The bytes of a file, or nullopt when it cannot be read.
std::optional<std::string> ReadHostFile(const std::string& path);

}  // namespace rudoz::platform
