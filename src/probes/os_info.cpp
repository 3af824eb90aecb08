/*
 * Identifies the running Windows from GetVersionEx values, builds a display text for it, checks
 * administrators group membership and creates COM objects through the elevation moniker.
 * GetWindowsKind raises EOSError instead of returning wkUnknown, so IsWin9xFamily and
 * GetWindowsVersionText also raise on an unclassified system.
 */
#include "probes/os_info.h"

#include <cstdio>

#include "platform/cp1252.h"
#include "platform/platform.h"

namespace rudoz {

using namespace platform;

TWindowsKind ClassifyWindows(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor) {
  if (platformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (major != 4) return wkUnknown;
    // On the 9x platform with major 4, minor 10 is 98 and 90 is Me; any other minor, 0 included,
    // counts as 95.
    if (minor == 10) return wkWin98;
    if (minor == 90) return wkWinMe;
    return wkWin95;
  }
  if (platformId == VER_PLATFORM_WIN32_NT) {
    if (major == 3 || major == 4) return wkWinNT;
    if (major == 5) {
      if (minor == 0) return wkWin2000;
      if (minor == 2) return wkWin2003;
      // Major 5 minors other than 0 and 2, such as 1, are XP.
      return wkWinXP;
    }
    if (major <= 6) return wkWinNT6;  // 6, and the majors 0 to 2 that no Windows reports
    return wkWinLater;
  }
  return wkUnknown;
}

namespace {

OSVERSIONINFOA Version() {
  OSVERSIONINFOA v;
  if (!System().GetVersionEx(v)) throw EOSError(kCannotDetermineWindowsVersion);
  return v;
}

}  // namespace

TWindowsKind GetWindowsKind() {
  OSVERSIONINFOA v = Version();
  TWindowsKind kind = ClassifyWindows(v.dwPlatformId, v.dwMajorVersion, v.dwMinorVersion);
  if (kind == wkUnknown) throw EOSError(kCannotDetermineWindowsVersion);
  return kind;
}

// Relies on the enum order: kinds 1 to 3 are the 9x family.
bool IsWin9xFamily() { return GetWindowsKind() < wkWinNT; }

std::string GetWindowsVersionText() {
  static constexpr const char* kNames[] = {"",           "Windows 95",   "Windows 98", "Windows Me",
                                           "Windows NT", "Windows 2000", "Windows XP", "Windows 2003 Server"};
  OSVERSIONINFOA v = Version();
  TWindowsKind kind = GetWindowsKind();
  std::string name = "Windows";
  std::uint32_t build = 0;
  // The 9x family keeps only the low 16 bits of the build number, NT to 2003 use it whole, and
  // later kinds keep the generic "Windows" name with build 0.
  if (kind <= wkWinMe) {
    name = kNames[kind];
    build = v.dwBuildNumber & 0xFFFF;
  } else if (kind <= wkWin2003) {
    name = kNames[kind];
    build = v.dwBuildNumber;
  }
  char buf[512];
  // The service-pack text follows the build when present, as in "Windows XP 5.1 (Build 2600:
  // Service Pack 3)".
  if (v.szCSDVersion.empty())
    std::snprintf(buf, sizeof buf, "%s %d.%d (Build %d)", name.c_str(), static_cast<int>(v.dwMajorVersion),
                  static_cast<int>(v.dwMinorVersion), static_cast<int>(build));
  else
    std::snprintf(buf, sizeof buf, "%s %d.%d (Build %d: %s)", name.c_str(), static_cast<int>(v.dwMajorVersion),
                  static_cast<int>(v.dwMinorVersion), static_cast<int>(build), v.szCSDVersion.c_str());
  return buf;
}

bool IsUserAdmin() {
  unsigned char sid[256] = {};
  DWORD size = sizeof sid;
  // Any failure to build the administrators SID or to check the token reads as not an
  // administrator.
  if (!System().CreateWellKnownSid(WinBuiltinAdministratorsSid, sid, size)) return false;
  bool member = false;
  if (!System().CheckTokenMembership(sid, member)) return false;
  return member;
}

HRESULT CreateElevatedComObject(std::uintptr_t parentWindow, const GUID& clsid, const GUID& iid, void** out) {
  std::string moniker = "Elevation:Administrator!new:" + GuidToString(clsid);
  BIND_OPTS3 options{};
  options.cbStruct = sizeof(BIND_OPTS3);
  options.dwClassContext = CLSCTX_LOCAL_SERVER;
  options.hwnd = parentWindow;
  return Com().CoGetObject(cp1252::ToUtf16(moniker), &options, iid, out);
}

}  // namespace rudoz
