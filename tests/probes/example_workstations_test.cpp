// The bundled case workstations answer every probe as their names promise.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>

#include "firewall/firewall_standins.h"
#include "platform/platform.h"
#include "platform/workstation/workstation.h"
#include "probes/installation.h"
#include "probes/os_info.h"
#include "probes/service_status.h"
#include "probes/tcpip.h"
#include "probes/windows_firewall.h"
#include "support/workstation_builder.h"

namespace rudoz {
namespace {

// One bundled folder under RUDOZ_EXAMPLES_DIR, named by name, with the answers each probe should
// give on it. The fields are filled in declaration order by the aggregate initialisers below.
struct ExampleCase {
  const char* name;
  // Makes gtest print only the folder name, not the raw bytes of the struct.
  friend void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.name; }
  bool installed;        // GetInstallDir(8) names a directory
  bool server;           // IsDatabaseServerInstalled
  bool running;          // IsDatabaseServiceRunning, asked on server workstations
  std::string tcpip;     // "unbound", "broken", "enabled", the blocked-ports text, or "error: <message>"
  std::string firewall;  // "none" (older Windows), "missing", or "error: <message>"; else the state
  // Only compared when the firewall answer is "defined". Cases that leave it out keep fsDisabled.
  TFirewallState state = fsDisabled;
};

// Runs the probes in the order of the verification pass; a registry error ends it.
std::string TcpIpAnswer() {
  // Any std::exception from a probe becomes its "error: " text, so a registry type error can be
  // matched as an answer.
  try {
    if (!IsTcpIpBound()) return "unbound";
    if (!IsTcpIpWorking()) return "broken";
    std::string blocked;
    // When port filtering shuts the product out, blocked holds the text to return, such as
    // "T46211, T46212, T46213" or "U2638".
    return CheckPortFiltering(blocked) ? "enabled" : blocked;
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

// Writes state only on the "defined" path. On every other path the caller's value is left as it
// was.
std::string FirewallAnswer(TFirewallState& state) {
  try {
    // Relies on the order of TWindowsKind, so every kind before wkWinXP counts as having no
    // firewall to check.
    if (GetWindowsKind() < wkWinXP) return "none";
    if (!AreFirewallExceptionsDefined()) return "missing";
    state = GetFirewallState();
    return "defined";
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

class ExampleWorkstationTest : public ::testing::TestWithParam<ExampleCase> {};

// Opens the bundled folder read-only in place and runs each probe once, in the same order as
// TcpIpAnswer and FirewallAnswer.
TEST_P(ExampleWorkstationTest, Answers) {
  const ExampleCase& c = GetParam();
  standins::RegisterFirewallStandIns();
  auto ws = platform::Workstation::Open(std::string(RUDOZ_EXAMPLES_DIR) + "/" + c.name);
  platform::ScopedPlatform scope(*ws);
  // Paired with StopWinsock at the end; the TCP/IP probes run between the two.
  StartWinsock();

  EXPECT_EQ(!GetInstallDir(pv8).empty(), c.installed);
  EXPECT_EQ(IsDatabaseServerInstalled(), c.server);
  // On a workstation that is not a server, such as server-unquoted-service-path, running is not
  // checked at all.
  if (c.server) {
    EXPECT_EQ(IsDatabaseServiceRunning(), c.running);
  }
  EXPECT_EQ(TcpIpAnswer(), c.tcpip);
  TFirewallState state = fsDisabled;
  const std::string firewall = FirewallAnswer(state);
  EXPECT_EQ(firewall, c.firewall);
  // A state is only produced when the exceptions were found, so it is compared only then.
  if (firewall == "defined") {
    EXPECT_EQ(state, c.state);
  }

  // An EXPECT failure above does not return early, so this call is reached even when an answer was
  // wrong.
  StopWinsock();
}

// Produced when the TCPAllowedPorts value has the wrong registry type, as in
// server-filter-wrong-type.
const std::string kBadType = "error: Invalid data type for 'TCPAllowedPorts'";
// Its ClassID is the one kRegisterAdministrator registers in the firewall fixtures. This is the
// text when that class is missing, as in firewall-admin-not-registered.
const std::string kNotRegistered = "error: Class not registered, ClassID: {0A9A2713-AD44-4FEF-9247-02ACF9D0C95F}";

// The answers vary independently. The two install-target-path cases with installed false still
// expect a server, and server-unquoted-service-path expects an install directory but no server.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExampleWorkstationTest,
    ::testing::Values(
        ExampleCase{"server-ports-blocked", true, true, true, "T46211, T46212, T46213", "defined", fsEnabled},
        ExampleCase{"server-udp-blocked", true, true, true, "U2638", "defined", fsEnabled},
        ExampleCase{"server-filters-empty", true, true, true, "All TCP Ports, All UDP Ports", "defined", fsEnabled},
        ExampleCase{"server-filter-wrong-type", true, true, true, kBadType, "defined", fsEnabled},
        ExampleCase{"server-tcpip-unbound", true, true, true, "unbound", "defined", fsEnabled},
        ExampleCase{"server-sockets-broken", true, true, true, "broken", "defined", fsEnabled},
        ExampleCase{"server-service-paused", true, true, false, "enabled", "defined", fsEnabled},
        ExampleCase{"server-service-paused-window", true, true, true, "enabled", "defined", fsEnabled},
        ExampleCase{"server-service-start-pending", true, true, true, "enabled", "defined", fsEnabled},
        ExampleCase{"server-unquoted-service-path", true, false, false, "enabled", "defined", fsEnabled},
        ExampleCase{"server-quoted-service-arguments", true, true, true, "enabled", "defined", fsEnabled},
        ExampleCase{"install-target-path-blanks", true, true, true, "enabled", "defined", fsEnabled},
        ExampleCase{"install-target-path-number", false, true, true, "enabled", "defined", fsEnabled},
        ExampleCase{"install-target-path-missing-dir", false, true, true, "enabled", "defined", fsEnabled},
        ExampleCase{"firewall-mode1-missing", true, true, true, "enabled", "missing"},
        ExampleCase{"firewall-mode2-missing", true, true, true, "enabled", "missing"},
        ExampleCase{"firewall-mode3-present", true, true, true, "enabled", "defined", fsEnabled},
        ExampleCase{"firewall-unsupported-mode", true, true, true, "enabled", "defined", fsEnabled},
        ExampleCase{"firewall-off", true, true, true, "enabled", "defined", fsDisabled},
        ExampleCase{"firewall-off-exceptions-missing", true, true, true, "enabled", "missing"},
        ExampleCase{"firewall-no-exceptions-allowed", true, true, true, "enabled", "defined", fsEnabledNoExceptions},
        ExampleCase{"firewall-domain-profile", true, true, true, "enabled", "missing"},
        ExampleCase{"firewall-manager-missing-sharing", true, true, true, "enabled", "defined", fsSharingInstalled},
        ExampleCase{"firewall-admin-not-registered", true, true, true, "enabled", kNotRegistered},
        ExampleCase{"vista-consent-declined", true, true, true, "enabled", "missing"},
        ExampleCase{"win98-runservices", true, true, true, "enabled", "none"}),
    [](const auto& p) {
      // gtest parameter names may hold only letters, digits and underscores, so
      // "server-ports-blocked" becomes "server_ports_blocked".
      std::string n = p.param.name;
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

// Adding exceptions on the Vista case asks for consent, which its user declines. The fix runs
// on a copy, so the bundled folder never changes.
TEST(ExampleWorkstation, VistaConsentDeclinedRefusesTheAddition) {
  standins::RegisterFirewallStandIns();
  testing::WorkstationBuilder copy;
  std::filesystem::copy(std::string(RUDOZ_EXAMPLES_DIR) + "/vista-consent-declined", copy.folder(),
                        std::filesystem::copy_options::recursive);
  // A snapshot of the registry file before the attempt, compared byte for byte after it.
  const std::string before = testing::ReadHostFile(copy.folder() + "/registry.reg");
  auto ws = platform::Workstation::Open(copy.folder());
  platform::ScopedPlatform scope(*ws);
  // The declined consent makes the addition fail.
  EXPECT_FALSE(AddFirewallExceptions());
  // The exceptions are still reported as missing afterwards.
  EXPECT_FALSE(AreFirewallExceptionsDefined());
  // A refused addition must leave the stored registry text unchanged.
  EXPECT_EQ(testing::ReadHostFile(copy.folder() + "/registry.reg"), before);
}

}  // namespace
}  // namespace rudoz
