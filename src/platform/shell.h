#pragma once
// Shell folders and the network neighbourhood.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace rudoz::platform {

inline constexpr std::uint32_t SIID_SHIELD = 77;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);

class IShell {
 public:
  virtual ~IShell() = default;
  // SHGetSpecialFolderPath: false when the shell cannot tell.
  virtual bool GetSpecialFolderPath(int csidl, std::string& path) const = 0;
  // The computers the network browser lists, in its order.
  virtual std::vector<std::string> NetworkComputers() const = 0;
  // SHGetStockIconInfo with SHGSI_ICONLOCATION: the module holding a stock icon and the icon's
  // index (negative: a resource id). E_NOTIMPL when the shell does not export the call (before
  // Windows Vista), E_INVALIDARG for a stock icon it does not know.
  virtual HRESULT GetStockIconLocation(std::uint32_t siid, std::string& modulePath, int& iconIndex) const = 0;
};

}  // namespace rudoz::platform
