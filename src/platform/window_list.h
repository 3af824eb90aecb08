#pragma once
// Enumeration of the top-level windows by class name.
#include <functional>
#include <string_view>

namespace rudoz::platform {

class IWindowList {
 public:
  virtual ~IWindowList() = default;
  // Calls visit with each top-level window's class name (at most maxClassChars characters, as
  // GetClassName cuts it); visit returns false to stop the enumeration.
  virtual void EnumTopLevelWindows(const std::function<bool(std::string_view className)>& visit,
                                   int maxClassChars = 255) const = 0;
};

}  // namespace rudoz::platform
