/*
 * Wraps the service control manager and the enumeration of top-level windows. WinServices opens a
 * manager, the manager opens services, and each object owns its handle and closes it when
 * destroyed. On failure an opener returns null and reports GetLastError through its error
 * argument. Reading a service's binary path takes two calls in order: QueryConfigSize for the byte
 * count, then QueryConfigBinaryPath with that count. Window enumeration passes the caller's
 * visitor to a plain callback through an EnumState on the stack.
 */
#include <vector>

#include "platform/errors.h"
#include "platform/win32/windows_impl.h"

namespace rudoz::platform::win32 {
namespace {

class WinService final : public IService {
 public:
  explicit WinService(SC_HANDLE service) : service_(service) {}
  ~WinService() override { ::CloseServiceHandle(service_); }
  WinService(const WinService&) = delete;
  WinService& operator=(const WinService&) = delete;

  bool QueryStatus(DWORD& state) const override {
    SERVICE_STATUS status{};
    if (!::QueryServiceStatus(service_, &status)) return false;
    state = status.dwCurrentState;
    return true;
  }

  DWORD QueryConfigSize() const override {
    ::DWORD needed = 0;
    // A null buffer of zero bytes normally fails with ERROR_INSUFFICIENT_BUFFER and reports the
    // size needed; success or any other error gives 0.
    if (::QueryServiceConfigA(service_, nullptr, 0, &needed)) return 0;
    return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER ? needed : 0;
  }

  bool QueryConfigBinaryPath(DWORD bufferSize, std::string& binaryPath) const override {
    // QUERY_SERVICE_CONFIGA holds pointers: the buffer is aligned for them.
    std::vector<std::uint64_t> buffer((bufferSize + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t) + 1);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    ::DWORD needed = 0;
    if (!::QueryServiceConfigA(service_, config, bufferSize, &needed)) return false;
    // A null path is read as an empty string rather than dereferenced.
    binaryPath = config->lpBinaryPathName ? config->lpBinaryPathName : "";
    return true;
  }

 private:
  SC_HANDLE service_;
};

class WinManager final : public IServiceControlManager {
 public:
  explicit WinManager(SC_HANDLE manager) : manager_(manager) {}
  ~WinManager() override { ::CloseServiceHandle(manager_); }
  WinManager(const WinManager&) = delete;
  WinManager& operator=(const WinManager&) = delete;

  std::unique_ptr<IService> OpenService(std::string_view name, DWORD access, LONG& error) override {
    SC_HANDLE service = ::OpenServiceA(manager_, Z(name).c_str(), access);
    if (!service) {
      error = static_cast<LONG>(::GetLastError());
      return nullptr;
    }
    error = ERROR_SUCCESS;
    return std::make_unique<WinService>(service);
  }

 private:
  SC_HANDLE manager_;
};

class WinServices final : public IServices {
 public:
  std::unique_ptr<IServiceControlManager> OpenSCManager(DWORD access, LONG& error) override {
    SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, access);
    if (!manager) {
      error = static_cast<LONG>(::GetLastError());
      return nullptr;
    }
    error = ERROR_SUCCESS;
    return std::make_unique<WinManager>(manager);
  }
};

// Carries the visitor and the length limit through EnumWindows' LPARAM; it lives on the caller's
// stack for the whole enumeration.
struct EnumState {
  const std::function<bool(std::string_view)>* visit;
  int maxClassChars;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  // GetClassName cuts the name to the buffer, less its NUL.
  std::vector<char> name(static_cast<std::size_t>(state->maxClassChars) + 1);
  const int n = ::GetClassNameA(window, name.data(), static_cast<int>(name.size()));
  // A window whose class name cannot be read is skipped, and the enumeration goes on.
  if (n <= 0) return TRUE;
  // Returning FALSE makes EnumWindows stop, which is how a visitor's false ends the walk.
  return (*state->visit)(std::string_view(name.data(), static_cast<std::size_t>(n))) ? TRUE : FALSE;
}

class WinWindows final : public IWindowList {
 public:
  void EnumTopLevelWindows(const std::function<bool(std::string_view)>& visit, int maxClassChars) const override {
    // A negative limit means 255. A limit of 0 gives a one-byte buffer, so every class name reads
    // as empty and every window is skipped.
    EnumState state{&visit, maxClassChars < 0 ? 255 : maxClassChars};
    ::EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&state));
  }
};

}  // namespace

std::unique_ptr<IServices> MakeServices() { return std::make_unique<WinServices>(); }
std::unique_ptr<IWindowList> MakeWindowList() { return std::make_unique<WinWindows>(); }

}  // namespace rudoz::platform::win32
