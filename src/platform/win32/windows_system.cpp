/*
 * Answers system and shell questions from the Windows API, copying each result into the platform's
 * own types. WinSystem covers the version, the computer name, well-known SIDs, token membership,
 * the date format and the message font. WinShell covers special folders, the computers of the
 * network neighbourhood and the locations of stock icons. Most calls report failure as false or as
 * an HRESULT. CreateWellKnownSid also passes back the size Windows asked for, so the caller can
 * retry with a larger buffer.
 */
#include <cstring>

#include "platform/win32/windows_impl.h"

namespace rudoz::platform::win32 {
namespace {

class WinSystem final : public ISystemInfo {
 public:
  bool GetVersionEx(OSVERSIONINFOA& info) const override {
    ::OSVERSIONINFOA v{};
    // GetVersionExA reads the size field to learn which structure it was given, so that field must
    // be set first.
    v.dwOSVersionInfoSize = sizeof v;
    if (!::GetVersionExA(&v)) return false;
    info.dwMajorVersion = v.dwMajorVersion;
    info.dwMinorVersion = v.dwMinorVersion;
    info.dwBuildNumber = v.dwBuildNumber;
    info.dwPlatformId = v.dwPlatformId;
    // strnlen stops at the end of the array, so an unterminated service-pack text is never read
    // past its buffer.
    info.szCSDVersion.assign(v.szCSDVersion, ::strnlen(v.szCSDVersion, sizeof v.szCSDVersion));
    return true;
  }

  bool GetComputerName(std::string& name) const override {
    char buffer[MAX_COMPUTERNAME_LENGTH + 1];
    ::DWORD size = sizeof buffer;
    if (!::GetComputerNameA(buffer, &size)) return false;
    name.assign(buffer, size);
    return true;
  }

  bool CreateWellKnownSid(int sidType, void* sid, DWORD& size) const override {
    ::DWORD n = size;
    // A null domain SID asks for SIDs that need no domain. When the buffer is too small, n comes
    // back as the size needed.
    const bool ok = ::CreateWellKnownSid(static_cast<WELL_KNOWN_SID_TYPE>(sidType), nullptr, sid, &n) != FALSE;
    size = n;
    return ok;
  }

  bool CheckTokenMembership(const void* sid, bool& isMember) const override {
    BOOL member = FALSE;
    // A null token checks the caller's own token: the thread's impersonation token if there is
    // one, otherwise the process token.
    if (!::CheckTokenMembership(nullptr, const_cast<void*>(sid), &member)) return false;
    isMember = member != FALSE;
    return true;
  }

  std::string ShortDateFormat() const override {
    char buffer[80];
    const int n = ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buffer, sizeof buffer);
    // n counts the terminating NUL, so n - 1 characters are kept; a result of 0 means failure and
    // gives an empty string.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n - 1)) : std::string();
  }

  // Windows asks the user inside the elevation moniker itself; before that, nothing is known.
  bool ElevationConsent() const override { return true; }

  SystemFont MessageFont() const override {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    // Tahoma at 8 points is returned when the metrics cannot be read.
    if (!::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return {"Tahoma", 8};
    SystemFont font;
    font.face = metrics.lfMessageFont.lfFaceName;
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    const int height =
        metrics.lfMessageFont.lfHeight < 0 ? -metrics.lfMessageFont.lfHeight : metrics.lfMessageFont.lfHeight;
    // lfHeight is in pixels and may be negative, so its absolute value is converted to points at
    // the screen's DPI: -12 at 96 DPI gives 12 * 72 / 96 = 9 points. Without a screen DC, 96 DPI
    // is assumed.
    font.points = ::MulDiv(height, 72, dpi > 0 ? dpi : 96);
    return font;
  }
};

class WinShell final : public IShell {
 public:
  bool GetSpecialFolderPath(int csidl, std::string& path) const override {
    char buffer[MAX_PATH + 1] = {};
    // FALSE tells Windows not to create the folder when it is missing.
    if (!::SHGetSpecialFolderPathA(nullptr, buffer, csidl, FALSE)) return false;
    path = buffer;
    // A call that succeeds but writes an empty path also counts as failure.
    return !path.empty();
  }

  std::vector<std::string> NetworkComputers() const override {
    std::vector<std::string> out;
    Browse(nullptr, 0, out);
    return out;
  }

  HRESULT GetStockIconLocation(std::uint32_t siid, std::string& modulePath, int& iconIndex) const override {
    // shell32 exports the call from Windows Vista on: looked up, not linked.
    using StockIconInfo = ::HRESULT(WINAPI*)(SHSTOCKICONID, UINT, SHSTOCKICONINFO*);
    // A shell32 already loaded in the process is used as is; otherwise it is loaded here.
    HMODULE shell = ::GetModuleHandleA("shell32.dll");
    if (!shell) shell = ::LoadLibraryA("shell32.dll");
    auto call =
        shell ? reinterpret_cast<StockIconInfo>(reinterpret_cast<void*>(::GetProcAddress(shell, "SHGetStockIconInfo")))
              : nullptr;
    // Windows without SHGetStockIconInfo gives E_NOTIMPL rather than an error from the call
    // itself.
    if (!call) return E_NOTIMPL;
    SHSTOCKICONINFO info{};
    info.cbSize = sizeof info;
    const HRESULT hr = call(static_cast<SHSTOCKICONID>(siid), SHGSI_ICONLOCATION, &info);
    if (FAILED(hr)) return hr;
    char path[MAX_PATH * 2] = {};
    ::WideCharToMultiByte(CP_ACP, 0, info.szPath, -1, path, sizeof path, nullptr, nullptr);
    modulePath = path;
    iconIndex = info.iIcon;
    return S_OK;
  }

 private:
  // The network browser's tree: networks, domains, then servers, whose names are listed.
  static void Browse(NETRESOURCEA* container, int depth, std::vector<std::string>& out) {
    HANDLE handle = nullptr;
    if (::WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, container, &handle) != NO_ERROR) return;
    // Sixteen KiB held as eight-byte words, so that the NETRESOURCEA entries written into it are
    // aligned for their pointers.
    std::vector<std::uint64_t> buffer(2048);
    for (;;) {
      ::DWORD count = static_cast<::DWORD>(-1);
      ::DWORD size = static_cast<::DWORD>(buffer.size() * sizeof(std::uint64_t));
      // A count of all ones asks for as many entries as fit the buffer. The loop ends at
      // ERROR_NO_MORE_ITEMS or at any other error.
      if (::WNetEnumResourceA(handle, &count, buffer.data(), &size) != NO_ERROR) break;
      auto* items = reinterpret_cast<NETRESOURCEA*>(buffer.data());
      for (::DWORD i = 0; i < count; ++i) {
        NETRESOURCEA& item = items[i];
        if (item.dwDisplayType == RESOURCEDISPLAYTYPE_SERVER && item.lpRemoteName) {
          std::string name = item.lpRemoteName;
          while (!name.empty() && name.front() == '\\') name.erase(name.begin());
          out.push_back(name);
        } else if ((item.dwUsage & RESOURCEUSAGE_CONTAINER) && depth < 2) {
          Browse(&item, depth + 1, out);
        }
      }
    }
    ::WNetCloseEnum(handle);
  }
};

}  // namespace

std::unique_ptr<ISystemInfo> MakeSystemInfo() { return std::make_unique<WinSystem>(); }
std::unique_ptr<IShell> MakeShell() { return std::make_unique<WinShell>(); }

}  // namespace rudoz::platform::win32
