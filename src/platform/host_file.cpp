/*
 * Reads a whole host file in binary mode into a string, giving nullopt when it cannot be opened or
 * reading fails.
 */
#include "platform/host_file.h"

#include <fstream>
#include <sstream>

namespace rudoz::platform {

std::optional<std::string> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

}  // namespace rudoz::platform
