#pragma once
// Shell folders and the network neighbourhood.
#include <string>
#include <vector>

namespace rudoz::platform {

class IShell {
 public:
  virtual ~IShell() = default;
  // SHGetSpecialFolderPath: false when the shell cannot tell.
  virtual bool GetSpecialFolderPath(int csidl, std::string& path) const = 0;
  // The computers the network browser lists, in its order.
  virtual std::vector<std::string> NetworkComputers() const = 0;
};

}  // namespace rudoz::platform
