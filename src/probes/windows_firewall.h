#pragma once
// The Windows Firewall: are the exceptions for the product's programs present, can they be
// added, and is the firewall on. Exceptions are read and added through the product's firewall
// administration object (created elevated for additions on Windows Vista and later); the on/off
// state comes from Windows' own firewall manager, with the connection-sharing manager as a
// fallback. Each operation creates its COM objects and releases them before it returns.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/firewall_interfaces.h"

namespace rudoz {

enum TFirewallState : std::uint8_t {
  fsDisabled = 0,             // the current profile's firewall is off, or nothing could be learned
  fsSharingInstalled = 1,     // no firewall manager, but connection sharing is installed
  fsEnabledNoExceptions = 2,  // on, and allows no exceptions
  fsEnabled = 3,              // on, and allows exceptions
};

struct TFirewallPortException {
  const char* Name;
  std::int32_t Port;
  bool Tcp;  // false: UDP
};

// One program of the product: its path relative to the program directory, its program
// exception name (mode 2) and its port exceptions (modes 1 and 3). A row takes part only when
// its program file exists.
struct TFirewallProgram {
  const char* Program;
  std::string ExceptionName;
  std::vector<TFirewallPortException> Ports;
};

// The product's programs, in the order they are checked and added.
const std::vector<TFirewallProgram>& FirewallProgramTable();

// Class creators. Create raises EOleSysError: "<system text>, ClassID: <{clsid}>" when the
// object cannot be created, the system text alone when it lacks the interface.
class CoFirewallAdministrator {
 public:
  static platform::ComPtr<IFirewallAdministrator> Create();
};
class CoNetSharingManager {
 public:
  static platform::ComPtr<INetSharingManager> Create();
};

// True when every exception the table calls for (rows whose programs exist) is present; true
// for an unsupported mode. Errors are not caught: a missing administration object raises
// "<system text>, ClassID: <{clsid}>", a failing method its system text.
bool AreFirewallExceptionsDefined();
// Adds every exception the table calls for; true when every addition succeeded, false for an
// unsupported mode and for any error (object missing, consent declined, failing method).
bool AddFirewallExceptions();
// The firewall state of the current profile. Never raises.
TFirewallState GetFirewallState();

}  // namespace rudoz
