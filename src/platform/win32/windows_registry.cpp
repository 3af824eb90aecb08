/*
 * Reads and writes the Windows registry through the 32-bit view, wrapping each opened key in an
 * object that owns its handle and closes it when destroyed. WinRegistry opens or creates keys
 * under the local machine or the classes root and hands back a WinKey. A key's write permission is
 * fixed when it is opened, from the access asked for, and SetValue refuses writes on a key opened
 * without it. Paths are trimmed of outer backslashes before every call.
 */
#include <vector>

#include "platform/errors.h"
#include "platform/win32/windows_impl.h"

namespace rudoz::platform::win32 {
namespace {

// The product and its tool are 32-bit programs: on 64-bit Windows their keys under SOFTWARE live in
// the 32-bit view, which is the one read and written here (on 32-bit Windows the flag is ignored).
constexpr REGSAM kView = KEY_WOW64_32KEY;

// Any root other than LocalMachine maps to HKEY_CLASSES_ROOT.
HKEY RootHandle(RootKey root) { return root == RootKey::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT; }

// Strips leading and trailing backslashes, so "\SOFTWARE\X\" becomes "SOFTWARE\X"; backslashes
// inside the path are left as they are.
std::string KeyPath(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

class WinKey final : public IRegistryKey {
 public:
  WinKey(HKEY key, bool writable) : key_(key), writable_(writable) {}
  ~WinKey() override { ::RegCloseKey(key_); }
  // Copying is deleted so that one HKEY is never closed twice.
  WinKey(const WinKey&) = delete;
  WinKey& operator=(const WinKey&) = delete;

  std::vector<std::string> SubKeyNames() const override {
    std::vector<std::string> out;
    for (::DWORD i = 0;; ++i) {
      // 256 characters holds the longest key name with its NUL. Enumeration ends at the first
      // index that does not succeed, which includes ERROR_NO_MORE_ITEMS at the end of the list.
      char name[256];
      ::DWORD size = sizeof name;
      if (::RegEnumKeyExA(key_, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      out.emplace_back(name, size);
    }
    return out;
  }

  std::vector<std::string> ValueNames() const override {
    std::vector<std::string> out;
    std::vector<char> name(16384);
    for (::DWORD i = 0;; ++i) {
      ::DWORD size = static_cast<::DWORD>(name.size());
      if (::RegEnumValueA(key_, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      out.emplace_back(name.data(), size);
    }
    return out;
  }

  bool ValueExists(std::string_view name) const override {
    return ::RegQueryValueExA(key_, Z(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }

  LONG QueryValue(std::string_view name, RegData& out) const override {
    const std::string valueName = Z(name);
    // The value may grow between asking for its size and reading it: ask again until it fits.
    for (;;) {
      ::DWORD type = 0, size = 0;
      LONG rc = ::RegQueryValueExA(key_, valueName.c_str(), nullptr, &type, nullptr, &size);
      if (rc != ERROR_SUCCESS) return rc;
      // A zero-length value gets a null data pointer, so the second call only reads the type and
      // size.
      std::vector<std::uint8_t> bytes(size);
      rc = ::RegQueryValueExA(key_, valueName.c_str(), nullptr, &type, bytes.empty() ? nullptr : bytes.data(), &size);
      if (rc == ERROR_MORE_DATA) continue;
      if (rc != ERROR_SUCCESS) return rc;
      // The second read may report fewer bytes than the first, so the vector is trimmed to what
      // was actually written.
      bytes.resize(size);
      out.type = type;
      out.bytes = std::move(bytes);
      return ERROR_SUCCESS;
    }
  }

  LONG SetValue(std::string_view name, DWORD type, const void* data, std::size_t size) override {
    // Checked here rather than left to Windows, so any key opened without KEY_SET_VALUE gives
    // ERROR_ACCESS_DENIED.
    if (!writable_) return ERROR_ACCESS_DENIED;
    return ::RegSetValueExA(key_, Z(name).c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<::DWORD>(size));
  }

 private:
  HKEY key_;
  bool writable_;
};

class WinRegistry final : public IRegistry {
 public:
  bool KeyExists(RootKey root, std::string_view path) const override {
    HKEY key = nullptr;
    // The key is opened only to test that it exists and is closed at once.
    if (::RegOpenKeyExA(RootHandle(root), KeyPath(path).c_str(), 0, KEY_READ | kView, &key) != ERROR_SUCCESS)
      return false;
    ::RegCloseKey(key);
    return true;
  }

  LONG OpenKey(RootKey root, std::string_view path, DWORD access, std::unique_ptr<IRegistryKey>& out) override {
    // Cleared first so that on failure the caller holds null, not a key from an earlier call.
    out.reset();
    HKEY key = nullptr;
    const LONG rc = ::RegOpenKeyExA(RootHandle(root), KeyPath(path).c_str(), 0, access | kView, &key);
    if (rc != ERROR_SUCCESS) return rc;
    // For example, KEY_READ is 0x20019, whose 0x2 bit is clear, so a key opened with it is
    // read-only; KEY_ALL_ACCESS, 0xF003F, has that bit set.
    out = std::make_unique<WinKey>(key, (access & KEY_SET_VALUE) != 0);
    return ERROR_SUCCESS;
  }

  LONG CreateKey(RootKey root, std::string_view path, std::unique_ptr<IRegistryKey>& out) override {
    out.reset();
    HKEY key = nullptr;
    // Opens the key if it exists, or creates it together with any missing parents, persistent
    // across restarts. It always asks for full access, so the returned key is writable.
    const LONG rc = ::RegCreateKeyExA(RootHandle(root), KeyPath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_ALL_ACCESS | kView, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    out = std::make_unique<WinKey>(key, true);
    return ERROR_SUCCESS;
  }
};

}  // namespace

std::unique_ptr<IRegistry> MakeRegistry() { return std::make_unique<WinRegistry>(); }

}  // namespace rudoz::platform::win32
