#pragma once
// The registry as the tool's probes see it: keys opened read-only or with full access, subkey
// enumeration, raw value reads with type and size, and writes. Reads follow the ANSI calls of
// Windows: string data comes back in Windows-1252 with the ANSI size.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace rudoz::platform {

enum class RootKey { LocalMachine, ClassesRoot };

struct RegData {
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> bytes;  // ANSI form; size() is the size the registry reports
};

class IRegistryKey {
 public:
  virtual ~IRegistryKey() = default;
  // Names of the direct subkeys in enumeration order.
  virtual std::vector<std::string> SubKeyNames() const = 0;
  // Names of the values in the key.
  virtual std::vector<std::string> ValueNames() const = 0;
  virtual bool ValueExists(std::string_view name) const = 0;
  // ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND when the value is missing.
  virtual LONG QueryValue(std::string_view name, RegData& out) const = 0;
  // Data in ANSI form, as RegSetValueExA takes it. ERROR_ACCESS_DENIED on a read-only key;
  // ERROR_WRITE_FAULT when the change could not be stored (nothing changes then).
  virtual LONG SetValue(std::string_view name, DWORD type, const void* data, std::size_t size) = 0;
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;
  virtual bool KeyExists(RootKey root, std::string_view path) const = 0;
  // Opens an existing key. access: KEY_READ for read-only, KEY_ALL_ACCESS for full access
  // (refused with ERROR_ACCESS_DENIED under HKEY_LOCAL_MACHINE for a user who is no
  // administrator). A leading backslash in path is allowed.
  virtual LONG OpenKey(RootKey root, std::string_view path, DWORD access, std::unique_ptr<IRegistryKey>& out) = 0;
  // Opens a key with full access, creating it and the keys above it when missing.
  virtual LONG CreateKey(RootKey root, std::string_view path, std::unique_ptr<IRegistryKey>& out) = 0;
};

// Convenience readers with the semantics of the framework's registry class.
// A string read: missing value -> empty; a type other than REG_SZ / REG_EXPAND_SZ throws
// ERegistryException("Invalid data type for '<name>'"). The text ends at its first NUL.
std::string ReadRegString(const IRegistryKey& key, std::string_view name);

}  // namespace rudoz::platform
