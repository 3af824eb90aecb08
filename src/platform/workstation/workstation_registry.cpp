/*
 * Presents the workstation's RegistryFile through registry key handles. A key is named by its full
 * path under one of two roots. Reads go through AnsiData. Writes convert string types from cp1252
 * to UTF-16LE bytes, store the value, and persist it with SaveRegistry, rolling back if saving
 * fails. Opening a key for writing, and creating one, need IsAdministrator.
 */
#include <cstring>

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/utf16.h"
#include "platform/workstation/workstation_impl.h"

namespace rudoz::platform {
namespace {

// Any root other than LocalMachine maps to HKEY_CLASSES_ROOT.
std::string RootName(RootKey root) {
  return root == RootKey::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CLASSES_ROOT";
}

// Outer backslashes are stripped: (LocalMachine, "\SOFTWARE\X\") gives
// "HKEY_LOCAL_MACHINE\SOFTWARE\X"; an empty path names the root itself.
std::string FullPath(RootKey root, std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path.empty() ? RootName(root) : RootName(root) + "\\" + std::string(path);
}

class WsKey final : public IRegistryKey {
 public:
  WsKey(Workstation& ws, std::string path, bool writable) : ws_(ws), path_(std::move(path)), writable_(writable) {}

  // A handle holds only its path; every call reads the shared file again, so changes made through
  // other handles are seen.
  std::vector<std::string> SubKeyNames() const override { return ws_.registryFile().SubKeys(path_); }

  std::vector<std::string> ValueNames() const override {
    std::vector<std::string> out;
    for (RegistryValue& v : ws_.registryFile().Values(path_)) out.push_back(std::move(v.name));
    return out;
  }

  bool ValueExists(std::string_view name) const override {
    return ws_.registryFile().FindValue(path_, name).has_value();
  }

  LONG QueryValue(std::string_view name, RegData& out) const override {
    const std::optional<RegistryValue> v = ws_.registryFile().FindValue(path_, name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    out.type = v->type;
    out.bytes = AnsiData(*v);
    return ERROR_SUCCESS;
  }

  // A read-only handle is refused before anything is converted or copied.
  LONG SetValue(std::string_view name, DWORD type, const void* data, std::size_t size) override {
    if (!writable_) return ERROR_ACCESS_DENIED;
    std::vector<std::uint8_t> stored;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // For string types the size is the byte count of the cp1252 input, so any terminator the
    // caller includes is converted too.
    if (IsRegistryStringType(type)) {
      stored = Utf16LeBytes(cp1252::ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), size)), false);
    } else {
      stored.assign(bytes, bytes + size);
    }
    // Keep the old registry if the file cannot be written: the change must not seem to happen.
    RegistryFile before = ws_.registryFile();
    ws_.registryFile().SetValue(path_, name, type, std::move(stored));
    // On a failed save the in-memory registry is restored to its earlier state, so the value is
    // not visible afterwards.
    if (!ws_.SaveRegistry()) {
      ws_.registryFile() = std::move(before);
      return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
  }

 private:
  Workstation& ws_;
  std::string path_;
  bool writable_;
};

class WsRegistry final : public IRegistry {
 public:
  explicit WsRegistry(Workstation& ws) : ws_(ws) {}

  bool KeyExists(RootKey root, std::string_view path) const override {
    return ws_.registryFile().KeyExists(FullPath(root, path));
  }

  LONG OpenKey(RootKey root, std::string_view path, DWORD access, std::unique_ptr<IRegistryKey>& out) override {
    out.reset();
    std::string full = FullPath(root, path);
    if (!ws_.registryFile().KeyExists(full)) return ERROR_FILE_NOT_FOUND;
    // Only set-value, create-subkey or delete rights make the handle writable; KEY_READ alone
    // gives a handle whose SetValue returns ERROR_ACCESS_DENIED.
    bool wantsWrite = (access & (KEY_SET_VALUE | 0x0004 /*KEY_CREATE_SUB_KEY*/ | 0x00010000 /*DELETE*/)) != 0;
    // Existence is checked first, so a missing key reports ERROR_FILE_NOT_FOUND even to a
    // non-administrator.
    if (wantsWrite && !ws_.IsAdministrator()) return ERROR_ACCESS_DENIED;
    out = std::make_unique<WsKey>(ws_, full, wantsWrite);
    return ERROR_SUCCESS;
  }

  // No existence check: an existing key is simply opened for writing.
  LONG CreateKey(RootKey root, std::string_view path, std::unique_ptr<IRegistryKey>& out) override {
    out.reset();
    if (!ws_.IsAdministrator()) return ERROR_ACCESS_DENIED;
    // The key appears in the file with its first value; until then it exists only here.
    out = std::make_unique<WsKey>(ws_, FullPath(root, path), true);
    return ERROR_SUCCESS;
  }

 private:
  Workstation& ws_;
};

}  // namespace

// A missing value gives an empty string; a present value of a non-string type throws.
std::string ReadRegString(const IRegistryKey& key, std::string_view name) {
  RegData d;
  if (key.QueryValue(name, d) != ERROR_SUCCESS) return {};
  if (d.type != REG_SZ && d.type != REG_EXPAND_SZ)
    throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
  std::string s(d.bytes.begin(), d.bytes.end());
  // Text is cut at the first NUL, so stored terminators do not reach the caller.
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

namespace detail {
std::unique_ptr<IRegistry> MakeRegistry(Workstation& ws) { return std::make_unique<WsRegistry>(ws); }
}  // namespace detail

}  // namespace rudoz::platform
