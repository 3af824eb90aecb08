/*
 * Answers system information and shell questions from the workstation's ini file. Defaults are
 * used when a key is absent. The Administrators SID is a fixed 16-byte table, and membership
 * additionally needs IsAdministrator. GetStockIconLocation decides from the version that
 * GetVersionEx reports.
 */
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "platform/workstation/workstation_impl.h"

namespace rudoz::platform {
namespace {

// S-1-5-32-544 in its binary form.
constexpr std::uint8_t kAdministratorsSid[16] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};

class WsSystem final : public ISystemInfo {
 public:
  explicit WsSystem(Workstation& ws) : ws_(ws) {}

  bool GetVersionEx(OSVERSIONINFOA& info) const override {
    const IniFile& ini = ws_.ini();
    info.dwPlatformId = FactNumber(ini, "System", "PlatformId", 2);
    info.dwMajorVersion = FactNumber(ini, "System", "MajorVersion", 5);
    info.dwMinorVersion = FactNumber(ini, "System", "MinorVersion", 1);
    info.dwBuildNumber = FactNumber(ini, "System", "BuildNumber", 2600);
    // HasKey is checked so that an explicitly empty CSDVersion stays empty instead of falling back
    // to the default.
    info.szCSDVersion = ini.HasKey("System", "CSDVersion") ? ini.Get("System", "CSDVersion") : "Service Pack 3";
    // Cut to 127 characters, as OSVERSIONINFOA's 128-byte szCSDVersion holds at most that plus its
    // terminator.
    if (info.szCSDVersion.size() > 127) info.szCSDVersion.resize(127);
    return true;
  }

  bool GetComputerName(std::string& name) const override {
    name = ws_.ini().Get("System", "ComputerName", "SERVER1");
    return true;
  }

  bool CreateWellKnownSid(int sidType, void* sid, DWORD& size) const override {
    if (sidType != WinBuiltinAdministratorsSid) return false;
    // A buffer that is too small fails and reports the 16 bytes needed, so callers can ask again
    // with the right size.
    if (size < sizeof kAdministratorsSid) {
      size = sizeof kAdministratorsSid;
      return false;
    }
    std::memcpy(sid, kAdministratorsSid, sizeof kAdministratorsSid);
    size = sizeof kAdministratorsSid;
    return true;
  }

  bool CheckTokenMembership(const void* sid, bool& isMember) const override {
    if (!sid) return false;
    // sid must point to at least 16 bytes. Any SID other than the fixed one is reported as not a
    // member, and the answer still succeeds.
    isMember = std::memcmp(sid, kAdministratorsSid, sizeof kAdministratorsSid) == 0 && ws_.IsAdministrator();
    return true;
  }

  std::string ShortDateFormat() const override { return ws_.ini().Get("User", "ShortDateFormat", "M/d/yyyy"); }

  // Any value other than "0" counts as consent.
  bool ElevationConsent() const override { return ws_.ini().Get("User", "ElevationConsent", "1") != "0"; }
  SystemFont MessageFont() const override {
    SystemFont font{"Tahoma", 8};
    if (!ws_.ini().HasKey("System", "MessageFont")) return font;
    const std::string v = ws_.ini().Get("System", "MessageFont");
    // "MS Sans Serif, 10" splits at the last comma into the face "MS Sans Serif" and 10 points;
    // trailing spaces of the face are removed.
    const std::size_t comma = v.rfind(',');
    font.face = v.substr(0, comma);
    while (!font.face.empty() && font.face.back() == ' ') font.face.pop_back();
    // Without a comma, comma + 1 wraps to 0: the whole value is the face, and atoi reads it from
    // the start, giving 0 for text such as "Arial".
    font.points = std::atoi(v.c_str() + comma + 1);
    return font;
  }

 private:
  Workstation& ws_;
};

class WsShell final : public IShell {
 public:
  explicit WsShell(Workstation& ws) : ws_(ws) {}

  bool GetSpecialFolderPath(int csidl, std::string& path) const override {
    // Only the common application data folder is known; any other CSIDL fails.
    if (csidl != CSIDL_COMMON_APPDATA) return false;
    const IniFile& ini = ws_.ini();
    path = ini.HasKey("System", "CommonAppData") ? ini.Get("System", "CommonAppData")
                                                 : "C:\\Documents and Settings\\All Users\\Application Data";
    // A configured but empty value makes the call fail.
    return !path.empty();
  }

  HRESULT GetStockIconLocation(std::uint32_t siid, std::string& modulePath, int& iconIndex) const override {
    // shell32 exports the call from Windows Vista on; the shield lives in imageres.dll.
    OSVERSIONINFOA v;
    ws_.System().GetVersionEx(v);
    // Only platform 2 with major version 6 or later is answered, so the default 5.1 answers
    // E_NOTIMPL.
    if (v.dwPlatformId != 2 || v.dwMajorVersion < 6) return E_NOTIMPL;
    if (siid != SIID_SHIELD) return E_INVALIDARG;
    modulePath = "C:\\Windows\\System32\\imageres.dll";
    // A negative index names an icon resource ID instead of a position in the module.
    iconIndex = -78;
    return S_OK;
  }
  std::vector<std::string> NetworkComputers() const override {
    const IniFile& ini = ws_.ini();
    // The value is split on commas, with spaces trimmed and empty items skipped: " A, ,B " gives
    // "A" and "B".
    std::string list = ini.HasKey("Network", "Neighbourhood") ? ini.Get("Network", "Neighbourhood") : "SERVER1,POS2";
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t comma = list.find(',', start);
      std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      while (!item.empty() && item.front() == ' ') item.erase(0, 1);
      while (!item.empty() && item.back() == ' ') item.pop_back();
      if (!item.empty()) out.push_back(item);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return out;
  }

 private:
  Workstation& ws_;
};

}  // namespace

namespace detail {
std::unique_ptr<ISystemInfo> MakeSystemInfo(Workstation& ws) { return std::make_unique<WsSystem>(ws); }
std::unique_ptr<IShell> MakeShell(Workstation& ws) { return std::make_unique<WsShell>(ws); }
}  // namespace detail

}  // namespace rudoz::platform
