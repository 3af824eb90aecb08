#pragma once
// Whether the product's version 8 database server runs: as the Windows service
// "KVPOSDBServiceV8", or as an ordinary program owning a top-level window of the class
// "KVPOSDBService v8 Application Class" (the only way on Windows 95/98/Me). Every failure is a
// false answer; nothing is reported.
#include <string_view>

namespace rudoz {

// True when the version 8 database server runs, as a service or as a program.
bool IsDatabaseServiceRunning();
// True when the service exists and is running or start pending.
bool IsServiceRunning(std::string_view serviceName);
// True when some top-level window has the version 8 database server's window class (letter case
// ignored).
bool IsDBServiceWindowPresent();

}  // namespace rudoz
