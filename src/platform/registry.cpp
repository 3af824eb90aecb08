/*
 * Reads a registry string value: a missing value gives an empty string, a non-string type throws,
 * and the bytes are cut at their first NUL.
 */
#include "platform/registry.h"

#include "platform/errors.h"

namespace rudoz::platform {

std::string ReadRegString(const IRegistryKey& key, std::string_view name) {
  RegData d;
  if (key.QueryValue(name, d) != ERROR_SUCCESS) return {};
  if (d.type != REG_SZ && d.type != REG_EXPAND_SZ)
    throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
  std::string s(d.bytes.begin(), d.bytes.end());
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

}  // namespace rudoz::platform
