#pragma once
// The workstation the library was loaded for: the platform of the loading process when it has one
// installed, otherwise the folder named by RUDOZ_WORKSTATION, opened once for the process.
#include <string>
#include <vector>

namespace rudoz::platform {
class Workstation;
}

namespace rudoz::dblib {

// Null when there is no workstation (RUDOZ_WORKSTATION unset or unreadable, and none installed).
platform::Workstation* LibraryWorkstation();
// Before looking for a database server: the machine starts its database service the first time
// (platform::Platform::EnsureDatabaseService).
void NeedDatabaseServers();
// The workstation's identity (see the rendezvous rules), empty without a workstation.
std::string LibraryIdentity();
// The loopback address a host name resolves to in the workstation ("localhost" included); empty
// when it does not resolve, the sockets are broken, or the address is not a loopback address.
std::string ResolveLoopback(const std::string& host);
// Every loopback address of the workstation's host table, then 127.0.0.1, without repeats.
std::vector<std::string> SearchAddresses();

}  // namespace rudoz::dblib
