#pragma once
// The network computer check: whether a computer picked from the network browser can be
// reached by name over TCP/IP. No echo is sent; the check is a host-name look-up.
#include <string>

namespace rudoz {

// True when Windows Sockets resolves the name to an entry with a non-empty official name.
bool CanResolveComputer(const std::string& computerName);

// The computer name in what the browser gave back: "\\SERVER1\Data" gives "SERVER1"; a name
// without the two leading backslashes is used unchanged.
std::string ComputerNameFromBrowseResult(const std::string& directory);

// The check of a browser result and the message that reports it (an information box when the
// computer is accessible, an error box otherwise).
struct TComputerCheckResult {
  std::string ComputerName;
  bool Accessible = false;
  std::string Message;
};
TComputerCheckResult CheckNetworkComputer(const std::string& browseResult);

}  // namespace rudoz
