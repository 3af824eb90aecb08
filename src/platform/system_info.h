#pragma once
// Version, computer name, security and locale facts of the running Windows.
#include <array>
#include <cstdint>
#include <string>

#include "platform/win_types.h"

namespace rudoz::platform {

struct OSVERSIONINFOA {
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  std::string szCSDVersion;  // at most 127 characters
};

// A font as the system's metrics name it.
struct SystemFont {
  std::string face;
  int points = 0;
};

inline constexpr int WinBuiltinAdministratorsSid = 26;
inline constexpr int SECURITY_MAX_SID_SIZE = 68;

class ISystemInfo {
 public:
  virtual ~ISystemInfo() = default;
  virtual bool GetVersionEx(OSVERSIONINFOA& info) const = 0;
  virtual bool GetComputerName(std::string& name) const = 0;
  // CreateWellKnownSid into a caller's buffer; size in, bytes used out.
  virtual bool CreateWellKnownSid(int sidType, void* sid, DWORD& size) const = 0;
  // CheckTokenMembership of the calling thread's effective token.
  virtual bool CheckTokenMembership(const void* sid, bool& isMember) const = 0;
  // The user's short date format in Windows pattern letters ("M/d/yyyy").
  virtual std::string ShortDateFormat() const = 0;
  // The answer a user gives to the elevation consent prompt.
  virtual bool ElevationConsent() const = 0;
  // The message font of the non-client metrics (SystemParametersInfo, NONCLIENTMETRICS).
  virtual SystemFont MessageFont() const = 0;
};

}  // namespace rudoz::platform
