/*
 * Provides the platform's module service over Windows' ANSI calls for loading, searching,
 * directories, resources and version information. Failures come back as Windows error codes
 * through the error out-parameters. ResourceId turns a ResourceName into the form FindResourceA
 * takes. Module handles travel as void*, so GetProcAddress, FindResource and FreeLibrary must be
 * given handles that LoadLibrary or ProgramModule returned.
 */
#include <vector>

#include "platform/errors.h"
#include "platform/win32/windows_impl.h"

namespace rudoz::platform::win32 {
namespace {

// A resource type or name as the resource functions take it.
class ResourceId {
 public:
  // A numeric name keeps an empty text. get() then picks MAKEINTRESOURCEA whenever the text is
  // empty.
  explicit ResourceId(const ResourceName& name) : name_(name.IsNumber() ? std::string() : name.Text()) {
    if (name.IsNumber()) number_ = name.Number();
  }
  // The returned pointer points into name_, so it is valid only while this ResourceId lives.
  LPCSTR get() const { return name_.empty() ? MAKEINTRESOURCEA(number_) : name_.c_str(); }

 private:
  std::string name_;
  std::uint16_t number_ = 0;
};

class WinModules final : public IModules {
 public:
  void* LoadLibrary(std::string_view path, LONG& error) override {
    HMODULE module = ::LoadLibraryA(Z(path).c_str());
    error = module ? ERROR_SUCCESS : static_cast<LONG>(::GetLastError());
    return module;
  }

  // A result at least as large as the buffer is the size needed, so the search is retried with a
  // bigger buffer. Any failure is reported as ERROR_FILE_NOT_FOUND, whatever its cause.
  std::string SearchPath(std::string_view file, LONG& error) const override {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
      const ::DWORD n =
          ::SearchPathA(nullptr, Z(file).c_str(), nullptr, static_cast<::DWORD>(buffer.size()), buffer.data(), nullptr);
      if (n == 0) {
        error = ERROR_FILE_NOT_FOUND;
        return {};
      }
      if (n < buffer.size()) {
        error = ERROR_SUCCESS;
        return std::string(buffer.data(), n);
      }
      buffer.resize(n + 1);
    }
  }

  std::string GetCurrentDirectory() const override {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
      // Grows the buffer the same way. A result of 0 gives an empty string and reports no error.
      const ::DWORD n = ::GetCurrentDirectoryA(static_cast<::DWORD>(buffer.size()), buffer.data());
      if (n == 0) return {};
      if (n < buffer.size()) return std::string(buffer.data(), n);
      buffer.resize(n + 1);
    }
  }

  bool SetCurrentDirectory(std::string_view path, LONG& error) override {
    if (!::SetCurrentDirectoryA(Z(path).c_str())) {
      const LONG e = static_cast<LONG>(::GetLastError());
      // Path-not-found is reported as file-not-found, as the file service does.
      error = e == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : e;
      return false;
    }
    error = ERROR_SUCCESS;
    return true;
  }

  void* GetProcAddress(void* module, const char* name) const override {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
  }
  void FreeLibrary(void* module) override { ::FreeLibrary(static_cast<HMODULE>(module)); }
  void* ProgramModule() override { return ::GetModuleHandleA(nullptr); }

  std::optional<std::string_view> FindResource(void* module, const ResourceName& type, const ResourceName& name,
                                               LONG& error) const override {
    const ResourceId typeId(type), nameId(name);
    auto* handle = static_cast<HMODULE>(module);
    // FindResourceA takes the name before the type.
    HRSRC resource = ::FindResourceA(handle, nameId.get(), typeId.get());
    if (!resource) {
      error = static_cast<LONG>(::GetLastError());
      return std::nullopt;
    }
    HGLOBAL loaded = ::LoadResource(handle, resource);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) {
      error = static_cast<LONG>(::GetLastError());
      return std::nullopt;
    }
    error = ERROR_SUCCESS;
    // The view points into the module's own resource data, with no copy, and stays valid only
    // while the module is loaded.
    return std::string_view(static_cast<const char*>(data), ::SizeofResource(handle, resource));
  }

  DWORD GetFileVersionInfoSize(std::string_view path, LONG& error) const override {
    ::DWORD ignored = 0;
    // Windows' handle out-parameter is not used. A size of 0 means failure and carries the last
    // error.
    const ::DWORD size = ::GetFileVersionInfoSizeA(Z(path).c_str(), &ignored);
    error = size ? ERROR_SUCCESS : static_cast<LONG>(::GetLastError());
    return size;
  }

  bool GetFileVersionInfo(std::string_view path, std::vector<std::uint8_t>& block) const override {
    ::DWORD ignored = 0;
    const std::string file = Z(path);
    const ::DWORD size = ::GetFileVersionInfoSizeA(file.c_str(), &ignored);
    // On failure the block is left as it was. Otherwise it is sized to the reported length before
    // it is filled.
    if (size == 0) return false;
    block.assign(size, 0);
    return ::GetFileVersionInfoA(file.c_str(), 0, size, block.data()) != FALSE;
  }
};

}  // namespace

std::unique_ptr<IModules> MakeModules() { return std::make_unique<WinModules>(); }

}  // namespace rudoz::platform::win32
