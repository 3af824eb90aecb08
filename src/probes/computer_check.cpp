/*
 * Turns a network browser result into a computer name and reports whether a host-name look-up of
 * that name succeeds, with a message for the user. CheckNetworkComputer extracts the name,
 * resolves it, then picks one of two message texts.
 */
#include "probes/computer_check.h"

#include "platform/platform.h"

namespace rudoz {

bool CanResolveComputer(const std::string& computerName) {
  const std::optional<platform::HostEntry> entry = platform::Sockets().GetHostByName(computerName);
  return entry && !entry->officialName.empty();
}

std::string ComputerNameFromBrowseResult(const std::string& directory) {
  // Text without two leading backslashes is returned as is; otherwise the prefix is dropped and
  // the text up to the next backslash is kept, or the whole rest when there is none.
  if (directory.rfind("\\\\", 0) != 0) return directory;
  const std::string rest = directory.substr(2);
  return rest.substr(0, rest.find('\\'));
}

TComputerCheckResult CheckNetworkComputer(const std::string& browseResult) {
  TComputerCheckResult result;
  result.ComputerName = ComputerNameFromBrowseResult(browseResult);
  result.Accessible = CanResolveComputer(result.ComputerName);
  result.Message = result.Accessible
                       ? "Computer " + result.ComputerName + " is accessible through TCP/IP interfaces."
                       : "Could not access computer " + result.ComputerName + " through TCP/IP interfaces.";
  return result;
}

}  // namespace rudoz
