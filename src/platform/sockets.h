#pragma once
// Windows Sockets: start-up, shutdown and host look-up.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace rudoz::platform {

inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;

struct HostEntry {
  std::string officialName;            // h_name
  std::vector<std::string> addresses;  // dotted IPv4 addresses
};

class ISockets {
 public:
  virtual ~ISockets() = default;
  // WSAStartup: 0 on success, a Windows Sockets error code otherwise.
  virtual int Startup(unsigned short version) = 0;
  virtual int Cleanup() = 0;
  // gethostbyname: nullopt when the name does not resolve (or sockets are not started).
  virtual std::optional<HostEntry> GetHostByName(std::string_view name) const = 0;
  // WinINet's InternetCheckConnectionA: whether the address can be reached.
  virtual bool InternetCheckConnection(std::string_view url, DWORD flags) const = 0;
};

}  // namespace rudoz::platform
