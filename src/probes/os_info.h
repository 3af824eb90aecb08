#pragma once
// Which Windows the tool runs on, and COM creation through the elevation moniker.
#include <cstdint>
#include <stdexcept>

#include "platform/com.h"

namespace rudoz {

// Ordered: callers compare kinds by their numeric value.
enum TWindowsKind : std::uint8_t {
  wkUnknown = 0,
  wkWin95 = 1,
  wkWin98 = 2,
  wkWinMe = 3,
  wkWinNT = 4,
  wkWin2000 = 5,
  wkWinXP = 6,
  wkWin2003 = 7,
  wkWinNT6 = 8,
  wkWinLater = 9,
};

// Raised when the running Windows cannot be classified.
class EOSError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kCannotDetermineWindowsVersion = "Can not determine Windows version.";

// Classification from the values GetVersionExA reports; wkUnknown for anything else.
TWindowsKind ClassifyWindows(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor);

// The running Windows; raises EOSError("Can not determine Windows version.") instead of
// returning wkUnknown.
TWindowsKind GetWindowsKind();
// Windows 95, 98 and Me.
bool IsWin9xFamily();

// Creates a COM object through "Elevation:Administrator!new:{clsid}"; returns the result code
// unchanged (a declined consent prompt comes back as a failure code).
platform::HRESULT CreateElevatedComObject(std::uintptr_t parentWindow, const platform::GUID& clsid,
                                          const platform::GUID& iid, void** out);

}  // namespace rudoz
