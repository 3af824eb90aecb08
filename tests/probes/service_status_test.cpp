/*
 * Drives IsDatabaseServiceRunning, IsServiceRunning and IsDBServiceWindowPresent against
 * workstations built from registry and ini snippets. Each parameterised case adds or leaves out
 * the service key, a [Services] state, a top-level window class and extra platform lines. It then
 * opens the workstation with ScopedWorkstation and compares the probe's answer. The cases fix
 * which states count as running, show that a window of the exact class counts even without a
 * running state, and show that on the 9x platform only the window is consulted.
 */
#include "probes/service_status.h"

#include <gtest/gtest.h>

#include <ostream>

#include "probe_fixtures.h"

namespace rudoz {
namespace {

using testing::kServiceExe;
using testing::ScopedWorkstation;
using testing::ServiceKey;
using testing::WorkstationBuilder;

// One row of the table: which parts of the workstation exist, and the answer expected. PrintTo
// prints only the name, so gtest output shows the case name instead of raw bytes.
struct StatusCase {
  const char* name;
  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
  bool installed;        // the service has its key
  std::string state;     // [Services] entry; empty: none
  std::string window;    // [TopLevelWindows] class; empty: none
  std::string platform;  // extra [System] lines
  bool expected;
};

class DatabaseServiceStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DatabaseServiceStatusTest, Answers) {
  const StatusCase& c = GetParam();
  WorkstationBuilder b;
  // Without this key the service counts as absent even when a [Services] state is listed, as
  // ListedButNotInstalled expects.
  if (c.installed) b.Reg(ServiceKey(kServiceExe));
  b.Ini("[System]\n" + c.platform);
  if (!c.state.empty()) b.Ini("[Services]\nKVPOSDBServiceV8=" + c.state + "\n");
  // The tray window comes first, so a match on w1 shows the probe searches the whole window list
  // and not just its first entry.
  if (!c.window.empty()) b.Ini("[TopLevelWindows]\nw0=Shell_TrayWnd\nw1=" + c.window + "\n");
  ScopedWorkstation ws(b);
  EXPECT_EQ(IsDatabaseServiceRunning(), c.expected);
}

const std::string kClass = "KVPOSDBService v8 Application Class";
// PlatformId 1 with version 4.10 gives the 9x-family platform the two Win98 cases rely on.
const std::string kWin98 = "PlatformId=1\nMajorVersion=4\nMinorVersion=10\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseServiceStatusTest,
    ::testing::Values(StatusCase{"Running", true, "running", "", "", true},
                      StatusCase{"StartPending", true, "start pending", "", "", true},
                      StatusCase{"Paused", true, "paused", "", "", false},
                      StatusCase{"PausedWithWindow", true, "paused", kClass, "", true},
                      StatusCase{"StopPending", true, "stop pending", "", "", false},
                      StatusCase{"ContinuePending", true, "continue pending", "", "", false},
                      StatusCase{"StoppedRunByHand", true, "", kClass, "", true},
                      StatusCase{"WindowClassInOtherCase", true, "stopped", "kvposdbservice V8 APPLICATION class", "",
                                 true},
                      StatusCase{"OtherVersionsWindow", true, "", "KVPOSDBService v7 Application Class", "", false},
                      StatusCase{"NotInstalledNoWindow", false, "", "", "", false},
                      // A state listed for a service without a key: not installed.
                      StatusCase{"ListedButNotInstalled", false, "running", "", "", false},
                      // On the 9x family only the window counts.
                      StatusCase{"Win98ServiceRunningNoWindow", true, "running", "", kWin98, false},
                      StatusCase{"Win98Window", false, "", kClass, kWin98, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The name is matched without regard to case, and an empty name matches no service.
TEST(IsServiceRunning, AnyServiceByName) {
  WorkstationBuilder b;
  b.Reg(ServiceKey("C:\\x.exe", "Spooler")).Ini("[Services]\nSpooler=running\n");
  ScopedWorkstation ws(b);
  EXPECT_TRUE(IsServiceRunning("Spooler"));
  EXPECT_TRUE(IsServiceRunning("SPOOLER"));
  EXPECT_FALSE(IsServiceRunning("KVPOSDBServiceV8"));
  EXPECT_FALSE(IsServiceRunning(""));
}

TEST(IsDBServiceWindowPresent, NeedsTheWholeClassName) {
  WorkstationBuilder b;
  b.Ini("[TopLevelWindows]\nw1=KVPOSDBService v8 Application Class2\nw2=KVPOSDBService v8\n");
  ScopedWorkstation ws(b);
  EXPECT_FALSE(IsDBServiceWindowPresent());
}

}  // namespace
}  // namespace rudoz
