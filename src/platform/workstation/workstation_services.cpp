/*
 * Answers service control manager calls from workstation data. A service exists if its key under
 * Services is in the registry file. Its run state comes from the ini [Services] section, and its
 * binary path from the key's ImagePath value. The access mask given to OpenService decides which
 * queries a service handle may answer. The top-level window list is the [TopLevelWindows] section
 * of the ini file.
 */
#include "platform/errors.h"
#include "platform/workstation/workstation_impl.h"

namespace rudoz::platform {
namespace {

// The trailing backslash lets a service name be appended directly.
constexpr std::string_view kServicesKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

// Unknown text gives 0, which QueryStatus turns into failure.
DWORD StateFromText(std::string_view text) {
  struct Row {
    std::string_view name;
    DWORD state;
  };
  static constexpr Row kRows[] = {{"stopped", SERVICE_STOPPED},
                                  {"start pending", SERVICE_START_PENDING},
                                  {"stop pending", SERVICE_STOP_PENDING},
                                  {"running", SERVICE_RUNNING},
                                  {"continue pending", SERVICE_CONTINUE_PENDING},
                                  {"pause pending", SERVICE_PAUSE_PENDING},
                                  {"paused", SERVICE_PAUSED}};
  for (const Row& r : kRows)
    if (EqualsIgnoreCase(r.name, text)) return r.state;
  return 0;
}

class WsService final : public IService {
 public:
  WsService(Workstation& ws, std::string name, DWORD access) : ws_(ws), name_(std::move(name)), access_(access) {}

  bool QueryStatus(DWORD& state) const override {
    if (!(access_ & SERVICE_QUERY_STATUS)) return false;
    state = SERVICE_STOPPED;
    // A service without an entry stays SERVICE_STOPPED; if several keys match, the last one wins.
    for (const auto& [key, value] : ws_.ini().Section("Services"))
      if (EqualsIgnoreCase(key, name_)) state = StateFromText(value);
    return state != 0;
  }

  // Example: an ImagePath of "C:\svc.exe" (10 characters) and the name "Svc" give 36 + 11 + 4 + 4
  // = 55 bytes.
  DWORD QueryConfigSize() const override {
    if (!(access_ & SERVICE_QUERY_CONFIG)) return 0;
    // QUERY_SERVICE_CONFIGA is 36 bytes of fixed fields followed by its strings.
    return static_cast<DWORD>(36 + BinaryPath().size() + 1 + name_.size() + 1 + 4);
  }

  bool QueryConfigBinaryPath(DWORD bufferSize, std::string& binaryPath) const override {
    // A buffer smaller than QueryConfigSize fails, as a too-small buffer does; only the binary
    // path is returned.
    if (!(access_ & SERVICE_QUERY_CONFIG) || bufferSize < QueryConfigSize()) return false;
    binaryPath = BinaryPath();
    return true;
  }

 private:
  std::string BinaryPath() const {
    const std::optional<RegistryValue> v = ws_.registryFile().FindValue(std::string(kServicesKey) + name_, "ImagePath");
    // A missing ImagePath gives an empty path, and the size still counts its terminator.
    return v ? StoredText(*v) : std::string();
  }

  Workstation& ws_;
  std::string name_;
  DWORD access_;
};

class WsManager final : public IServiceControlManager {
 public:
  explicit WsManager(Workstation& ws) : ws_(ws) {}
  std::unique_ptr<IService> OpenService(std::string_view name, DWORD access, LONG& error) override {
    // A backslash is rejected so that the name cannot reach a nested key under Services.
    if (name.empty() || name.find('\\') != std::string_view::npos ||
        !ws_.registryFile().KeyExists(std::string(kServicesKey) + std::string(name))) {
      error = ERROR_SERVICE_DOES_NOT_EXIST;
      return nullptr;
    }
    error = ERROR_SUCCESS;
    return std::make_unique<WsService>(ws_, std::string(name), access);
  }

 private:
  Workstation& ws_;
};

class WsServices final : public IServices {
 public:
  explicit WsServices(Workstation& ws) : ws_(ws) {}
  // The requested access is ignored and opening always succeeds.
  std::unique_ptr<IServiceControlManager> OpenSCManager(DWORD, LONG& error) override {
    error = ERROR_SUCCESS;
    return std::make_unique<WsManager>(ws_);
  }

 private:
  Workstation& ws_;
};

class WsWindows final : public IWindowList {
 public:
  explicit WsWindows(Workstation& ws) : ws_(ws) {}
  // A negative maxClassChars means no limit, while 0 passes empty names; visit returning false
  // stops the walk.
  void EnumTopLevelWindows(const std::function<bool(std::string_view)>& visit, int maxClassChars) const override {
    for (const auto& [key, value] : ws_.ini().Section("TopLevelWindows")) {
      std::string_view cls = value;
      if (maxClassChars >= 0 && cls.size() > static_cast<std::size_t>(maxClassChars))
        cls = cls.substr(0, static_cast<std::size_t>(maxClassChars));
      if (!visit(cls)) return;
    }
  }

 private:
  Workstation& ws_;
};

}  // namespace

namespace detail {
std::unique_ptr<IServices> MakeServices(Workstation& ws) { return std::make_unique<WsServices>(ws); }
std::unique_ptr<IWindowList> MakeWindowList(Workstation& ws) { return std::make_unique<WsWindows>(ws); }
}  // namespace detail

}  // namespace rudoz::platform
