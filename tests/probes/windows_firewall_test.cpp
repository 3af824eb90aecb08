/*
 * Tests the Windows Firewall probes at two levels. AreFirewallExceptionsDefinedTest,
 * AddFirewallExceptionsTest and GetFirewallStateTest build workstations from ini and registry
 * snippets, so the answers come from the profile lists in those snippets. RecordedFirewallTest
 * instead registers a RecordingAdministrator for the administration class, so the exact sequence
 * of calls, their arguments and the final reference count can be checked. The mode the
 * administration object reports chooses port checks (1), extended port checks (3) or program
 * checks (2), and the tests fix the order, early stopping and cleanup for each.
 */
#include "probes/windows_firewall.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <vector>

#include "firewall/firewall_standins.h"
#include "firewall_fixtures.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "probes/ole_automation.h"
#include "probes/ole_error.h"
#include "registry_diff.h"

namespace rudoz {
namespace {

using namespace testing;
using platform::HRESULT;
using platform::VARIANT_BOOL;

// Platform lines for NT 5.1 and 6.0; the elevation-consent cases in the add tests use 6.0 and
// later.
const std::string kWinXP = "[System]\nPlatformId=2\nMajorVersion=5\nMinorVersion=1\n";
const std::string kVista = "[System]\nPlatformId=2\nMajorVersion=6\nMinorVersion=0\n";
// Install directory with a trailing backslash: the prefix of every program path the tool checks or
// adds.
const std::string kDir = std::string(kInstallDir) + "\\";

class FirewallTest : public ::testing::Test {
 protected:
  // The same registration call runs in SetUp and TearDown, bracketing each test, including the
  // RecordedFirewallTest cases whose Use registers a factory that refers to a local object.
  void SetUp() override { standins::RegisterFirewallStandIns(); }
  void TearDown() override { standins::RegisterFirewallStandIns(); }
};

// ---- The check, against the workstation's firewall lists -------------------------------------

struct CheckCase {
  // Extra ini lines after the NT 5.1 platform, registry lines after kRegisterAll, whether the
  // program files exist, and the expected answer.
  const char* name;
  friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
  std::string ini;
  std::string reg;
  bool programs;
  bool expected;
};

class AreFirewallExceptionsDefinedTest : public FirewallTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(AreFirewallExceptionsDefinedTest, Answers) {
  const CheckCase& c = GetParam();
  WorkstationBuilder b;
  b.Ini(kWinXP + c.ini).Reg(kRegisterAll + c.reg);
  // NoProgramsBesideTheTool leaves this out, and a mode 2 check then has no program to ask about
  // and answers true.
  if (c.programs) FirewallPrograms(b);
  ScopedWorkstation ws(b);
  EXPECT_EQ(AreFirewallExceptionsDefined(), c.expected);
}

// All five TCP entries but not 2638 over UDP, so only the listener's second protocol is absent.
const std::string kPortsWithoutUdpListener = PortEntry(46212, "TCP", "a") + PortEntry(46213, "TCP", "b") +
                                             PortEntry(2638, "TCP", "c") + PortEntry(46210, "TCP", "d") +
                                             PortEntry(46211, "TCP", "e");

// The cases expect the following. A mode other than 1, 2 or 3, even one past the 32-bit range,
// counts as defined. A disabled entry does not count. Whether the firewall is on is not looked at.
// Only the lists of the profile named by CurrentProfile count.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreFirewallExceptionsDefinedTest,
    ::testing::Values(
        CheckCase{"Mode1AllPresent", "[FirewallAdministrator]\nMode=1\n", PortList("StandardProfile", kAllPortEntries),
                  true, true},
        CheckCase{"Mode1OnlyUdpListenerMissing", "[FirewallAdministrator]\nMode=1\n",
                  PortList("StandardProfile", kPortsWithoutUdpListener), true, false},
        CheckCase{"Mode1DisabledEntry", "[FirewallAdministrator]\nMode=1\n",
                  PortList("StandardProfile", kPortsWithoutUdpListener + PortEntry(2638, "UDP", "x", "Disabled")), true,
                  false},
        CheckCase{"Mode2AllPresent", "[FirewallAdministrator]\nMode=2\n",
                  ProgramList("StandardProfile", kAllProgramEntries), true, true},
        CheckCase{"Mode2NothingPresent", "[FirewallAdministrator]\nMode=2\n", "", true, false},
        CheckCase{"Mode3AllPresent", "[FirewallAdministrator]\nMode=3\n", PortList("StandardProfile", kAllPortEntries),
                  true, true},
        CheckCase{"Mode3Missing", "[FirewallAdministrator]\nMode=3\n", "", true, false},
        CheckCase{"UnsupportedMode", "[FirewallAdministrator]\nMode=7\n", "", true, true},
        CheckCase{"ModeAboveInt32", "[FirewallAdministrator]\nMode=4294967295\n", "", true, true},
        CheckCase{"NoProgramsBesideTheTool", "[FirewallAdministrator]\nMode=2\n", "", false, true},
        // Whether the firewall is on plays no part.
        CheckCase{"FirewallOffExceptionsPresent", "[FirewallAdministrator]\nMode=1\n",
                  Profile("StandardProfile", 0, 0) + PortList("StandardProfile", kAllPortEntries), true, true},
        // Only the current profile's lists count.
        CheckCase{"OtherProfilesLists", "[FirewallAdministrator]\nMode=1\n[WindowsFirewall]\nCurrentProfile=domain\n",
                  PortList("StandardProfile", kAllPortEntries), true, false},
        CheckCase{"DomainProfilesLists", "[FirewallAdministrator]\nMode=2\n[WindowsFirewall]\nCurrentProfile=domain\n",
                  ProgramList("DomainProfile", kAllProgramEntries), true, true}),
    [](const auto& p) { return std::string(p.param.name); });

// Only the manager class is registered, so creating the administration object must throw
// EOleSysError. Its text must name the class ID and its code must be REGDB_E_CLASSNOTREG.
TEST_F(FirewallTest, CheckWithoutTheAdministrationObjectRaises) {
  WorkstationBuilder b;
  b.Ini(kWinXP).Reg(kRegisterFwMgr);
  FirewallPrograms(b);
  ScopedWorkstation ws(b);
  try {
    AreFirewallExceptionsDefined();
    FAIL() << "no error";
  } catch (const EOleSysError& e) {
    EXPECT_STREQ(e.what(), "Class not registered, ClassID: {0A9A2713-AD44-4FEF-9247-02ACF9D0C95F}");
    EXPECT_EQ(e.ErrorCode(), platform::REGDB_E_CLASSNOTREG);
  }
}

// ---- What the tool asks the administration object ---------------------------------------------

// Records every call and answers from a set of present exceptions.
class RecordingAdministrator final : public IFirewallAdministrator {
 public:
  // A case sets these before Use: mode is what GetFirewallMode reports, and calls collects one
  // text per method call, in order.
  std::int32_t mode = 1;
  std::set<std::string> present;  // "46212:TCP", or a program path
  std::string refuse;             // an addition ("46212:TCP" or path) that reports failure
  std::string failWith;           // a call that returns E_FAIL
  std::vector<std::string> calls;
  // Starts at 1 for the test's own hold. The tests expect 1 again once the probe has released
  // every reference it took.
  int refs = 1;

  // Hands out this object for IUnknown, IDispatch and the administration interface, taking a
  // reference each time, so the count shows whether the probe balances AddRef and Release.
  HRESULT QueryInterface(const platform::GUID& iid, void** out) override {
    if (iid == platform::IID_IUnknown || iid == platform::IID_IDispatch || iid == IID_IFirewallAdministrator) {
      *out = this;
      AddRef();
      return platform::S_OK;
    }
    *out = nullptr;
    return platform::E_NOINTERFACE;
  }
  // Release never deletes: the object lives on the test's stack, and only the count is watched.
  std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
  std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
  // Every IDispatch method fails, so a probe that went through them instead of the interface's own
  // methods would break these tests.
  HRESULT GetTypeInfoCount(unsigned*) override { return platform::E_FAIL; }
  HRESULT GetTypeInfo(unsigned, platform::LCID, void**) override { return platform::E_FAIL; }
  HRESULT GetIDsOfNames(const platform::GUID&, const char16_t**, unsigned, platform::LCID, platform::DISPID*) override {
    return platform::E_FAIL;
  }
  HRESULT Invoke(platform::DISPID, const platform::GUID&, platform::LCID, std::uint16_t, platform::DISPPARAMS*,
                 platform::VARIANT*, void*, unsigned*) override {
    return platform::E_FAIL;
  }

  HRESULT GetFirewallMode(std::int32_t* m) override {
    *m = mode;
    return Record("GetFirewallMode");
  }
  HRESULT AddApplication(const char16_t* path, const char16_t* name, VARIANT_BOOL* ok) override {
    // Paths are converted from UTF-16 to code page 1252 so they compare with present, refuse and
    // the expected call texts.
    const std::string p = cp1252::FromUtf16(path);
    *ok = p == refuse ? platform::VARIANT_FALSE : platform::VARIANT_TRUE;
    return Record("AddApplication " + p + " | " + cp1252::FromUtf16(name));
  }
  // Removals are only recorded; no expected call list contains one.
  HRESULT RemoveApplication(const char16_t*, VARIANT_BOOL*) override { return Record("RemoveApplication"); }
  HRESULT IsApplicationAllowed(const char16_t* path, VARIANT_BOOL* yes) override {
    const std::string p = cp1252::FromUtf16(path);
    *yes = present.count(p) ? platform::VARIANT_TRUE : platform::VARIANT_FALSE;
    return Record("IsApplicationAllowed " + p);
  }
  // AddPort and AddPortEx share Add, so modes 1 and 3 differ only in the method name recorded.
  HRESULT AddPort(const char16_t* name, std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* ok) override {
    return Add("AddPort", name, port, tcp, ok);
  }
  HRESULT RemovePort(std::int32_t, VARIANT_BOOL, VARIANT_BOOL*) override { return Record("RemovePort"); }
  HRESULT IsPortOpen(std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* yes) override {
    return Is("IsPortOpen", port, tcp, yes);
  }
  HRESULT AddPortEx(const char16_t* name, std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* ok) override {
    return Add("AddPortEx", name, port, tcp, ok);
  }
  HRESULT RemovePortEx(std::int32_t, VARIANT_BOOL, VARIANT_BOOL*) override { return Record("RemovePortEx"); }
  HRESULT IsPortOpenEx(std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* yes) override {
    return Is("IsPortOpenEx", port, tcp, yes);
  }

 private:
  // Keys a port as "2638:TCP" or "2638:UDP". A flag that is neither VARIANT_TRUE nor zero gives
  // ":?", which matches no entry of present or refuse.
  static std::string Port(std::int32_t port, VARIANT_BOOL tcp) {
    return std::to_string(port) + (tcp == platform::VARIANT_TRUE ? ":TCP" : tcp == 0 ? ":UDP" : ":?");
  }
  // Logs the call and fails it with E_FAIL when its text equals failWith, letting a test break the
  // probe at any chosen call.
  HRESULT Record(const std::string& call) {
    calls.push_back(call);
    return call == failWith ? platform::E_FAIL : platform::S_OK;
  }
  // A refusal is reported through ok while the call still returns S_OK, unlike failWith, which
  // makes the call itself fail.
  HRESULT Add(const char* what, const char16_t* name, std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* ok) {
    *ok = Port(port, tcp) == refuse ? platform::VARIANT_FALSE : platform::VARIANT_TRUE;
    return Record(std::string(what) + " " + Port(port, tcp) + " " + cp1252::FromUtf16(name));
  }
  HRESULT Is(const char* what, std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* yes) {
    *yes = present.count(Port(port, tcp)) ? platform::VARIANT_TRUE : platform::VARIANT_FALSE;
    return Record(std::string(what) + " " + Port(port, tcp));
  }
};

class RecordedFirewallTest : public FirewallTest {
 protected:
  // Registers a factory for the administration class that returns admin. It captures by reference,
  // so admin must outlive every probe call in the test.
  void Use(RecordingAdministrator& admin) {
    platform::RegisterComClass(CLSID_FirewallAdministrator, [&admin](const platform::GUID& iid, void** out) {
      return admin.QueryInterface(iid, out);
    });
  }
};

// The six port checks, in the key form RecordingAdministrator uses.
const std::set<std::string> kAllPorts = {"46212:TCP", "46213:TCP", "2638:TCP", "2638:UDP", "46210:TCP", "46211:TCP"};

// The expected call lists show the probe's port order for each mode, and mode 0 asks only for the
// mode.
TEST_F(RecordedFirewallTest, CheckAsksForEachRowsPortsInTableOrder) {
  struct Case {
    std::int32_t mode;
    std::set<std::string> present;
    bool expected;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {1,
       kAllPorts,
       true,
       {"GetFirewallMode", "IsPortOpen 46212:TCP", "IsPortOpen 46213:TCP", "IsPortOpen 2638:TCP", "IsPortOpen 2638:UDP",
        "IsPortOpen 46210:TCP", "IsPortOpen 46211:TCP"}},
      // A missing row stops the check before the next row...
      {1, {"46212:TCP"}, false, {"GetFirewallMode", "IsPortOpen 46212:TCP", "IsPortOpen 46213:TCP"}},
      // ...but the four checks of one row are all made.
      {3,
       {"46212:TCP", "46213:TCP", "2638:TCP", "46210:TCP", "46211:TCP"},
       false,
       {"GetFirewallMode", "IsPortOpenEx 46212:TCP", "IsPortOpenEx 46213:TCP", "IsPortOpenEx 2638:TCP",
        "IsPortOpenEx 2638:UDP", "IsPortOpenEx 46210:TCP", "IsPortOpenEx 46211:TCP"}},
      {2, {}, false, {"GetFirewallMode", "IsApplicationAllowed " + kDir + "VerEvi.exe"}},
      {2,
       {kDir + "VerEvi.exe", kDir + "DatabaseServer\\KVPOSDBService.exe", kDir + "DatabaseServer\\KVDBMgrN10.exe",
        kDir + "DatabaseServer\\KVDBMgr10.exe"},
       true,
       {"GetFirewallMode", "IsApplicationAllowed " + kDir + "VerEvi.exe",
        "IsApplicationAllowed " + kDir + "DatabaseServer\\KVPOSDBService.exe",
        "IsApplicationAllowed " + kDir + "DatabaseServer\\KVDBMgrN10.exe",
        "IsApplicationAllowed " + kDir + "DatabaseServer\\KVDBMgr10.exe"}},
      {0, {}, true, {"GetFirewallMode"}},
  };
  // Each case builds a fresh workstation and recorder, so calls from one mode do not carry into
  // the next.
  for (const Case& c : cases) {
    WorkstationBuilder b;
    b.Ini(kWinXP).Reg(kRegisterAdministrator);
    FirewallPrograms(b);
    ScopedWorkstation ws(b);
    RecordingAdministrator admin;
    admin.mode = c.mode;
    admin.present = c.present;
    Use(admin);
    EXPECT_EQ(AreFirewallExceptionsDefined(), c.expected) << "mode " << c.mode;
    EXPECT_EQ(admin.calls, c.calls) << "mode " << c.mode;
    EXPECT_EQ(admin.refs, 1) << "the object is released";
  }
}

// Only one of the four program files exists and only that one is asked about; the answer is false
// because it is not in present.
TEST_F(RecordedFirewallTest, CheckSkipsProgramsThatAreNotThere) {
  WorkstationBuilder b;
  b.Ini(kWinXP).Reg(kRegisterAdministrator).File(kDir + "DatabaseServer\\KVDBMgr10.exe");
  ScopedWorkstation ws(b);
  RecordingAdministrator admin;
  admin.mode = 2;
  Use(admin);
  EXPECT_FALSE(AreFirewallExceptionsDefined());
  EXPECT_EQ(admin.calls, (std::vector<std::string>{"GetFirewallMode",
                                                   "IsApplicationAllowed " + kDir + "DatabaseServer\\KVDBMgr10.exe"}));
}

// A call failing with E_FAIL surfaces as EOleSysError carrying the system text for that code, and
// the object is still released.
TEST_F(RecordedFirewallTest, AFailingCallRaisesItsSystemTextAndReleasesTheObject) {
  WorkstationBuilder b;
  b.Ini(kWinXP).Reg(kRegisterAdministrator);
  FirewallPrograms(b);
  ScopedWorkstation ws(b);
  RecordingAdministrator admin;
  admin.present = kAllPorts;
  admin.failWith = "IsPortOpen 2638:UDP";
  Use(admin);
  try {
    AreFirewallExceptionsDefined();
    FAIL() << "no error";
  } catch (const EOleSysError& e) {
    EXPECT_STREQ(e.what(), "Unspecified error");
  }
  EXPECT_EQ(admin.refs, 1);
}

// Every addition must be tried even after one is refused, and false is returned if any was
// refused. Mode 4 makes no additions and fails. The same results must hold on NT 5.1 and 6.0.
TEST_F(RecordedFirewallTest, AddAttemptsEveryAdditionAndReportsAnyFailure) {
  struct Case {
    std::int32_t mode;
    std::string refuse;
    bool expected;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> mode1 = {"GetFirewallMode",
                                          "AddPort 46212:TCP RUDOZ Eft Server",
                                          "AddPort 46213:TCP RUDOZ Image Server",
                                          "AddPort 2638:TCP RUDOZ Database Listener",
                                          "AddPort 2638:UDP RUDOZ Database Listener",
                                          "AddPort 46210:TCP RUDOZ Production Database",
                                          "AddPort 46211:TCP RUDOZ Practice Database"};
  std::vector<std::string> mode3 = mode1;
  // Mode 3 expects the same calls made with AddPortEx: replace swaps the 7-character "AddPort" at
  // the start of each entry after GetFirewallMode.
  for (std::size_t i = 1; i < mode3.size(); ++i) mode3[i].replace(0, 7, "AddPortEx");
  const std::vector<std::string> mode2 = {
      "GetFirewallMode", "AddApplication " + kDir + "VerEvi.exe | EFT server for RUDOZ 8.0",
      "AddApplication " + kDir + "DatabaseServer\\KVPOSDBService.exe | Image Server for RUDOZ 8.0",
      "AddApplication " + kDir + "DatabaseServer\\KVDBMgrN10.exe | Database manager for RUDOZ 8.0",
      "AddApplication " + kDir + "DatabaseServer\\KVDBMgr10.exe | Database manager for RUDOZ 8.0"};
  const std::vector<Case> cases = {
      {1, "", true, mode1}, {1, "46213:TCP", false, mode1},         {3, "", true, mode3},
      {2, "", true, mode2}, {2, kDir + "VerEvi.exe", false, mode2}, {4, "", false, {"GetFirewallMode"}},
  };
  for (const std::string& windows : {kWinXP, kVista}) {
    for (const Case& c : cases) {
      WorkstationBuilder b;
      b.Ini(windows).Reg(kRegisterAdministrator);
      FirewallPrograms(b);
      ScopedWorkstation ws(b);
      RecordingAdministrator admin;
      admin.mode = c.mode;
      admin.refuse = c.refuse;
      Use(admin);
      EXPECT_EQ(AddFirewallExceptions(), c.expected) << "mode " << c.mode << " refuse " << c.refuse;
      EXPECT_EQ(admin.calls, c.calls) << "mode " << c.mode;
      EXPECT_EQ(admin.refs, 1);
    }
  }
}

// Unlike a refusal, a failing call stops the additions: the third recorded call fails and nothing
// follows it, yet the result is false and the object is released.
TEST_F(RecordedFirewallTest, AddCatchesAFailingCall) {
  WorkstationBuilder b;
  b.Ini(kWinXP).Reg(kRegisterAdministrator);
  FirewallPrograms(b);
  ScopedWorkstation ws(b);
  RecordingAdministrator admin;
  admin.failWith = "AddPort 46213:TCP RUDOZ Image Server";
  Use(admin);
  EXPECT_FALSE(AddFirewallExceptions());
  EXPECT_EQ(admin.calls.size(), 3u);
  EXPECT_EQ(admin.refs, 1);
}

// ---- Additions written into the workstation's lists --------------------------------------------

struct AddCase {
  // Ini and registry lines for one workstation, and the lines its registry file must gain.
  const char* name;
  friend void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }
  std::string ini;
  std::string reg;  // besides the registered classes
  bool expected;
  std::vector<std::string> added;  // lines the registry file gains
};

class AddFirewallExceptionsTest : public FirewallTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddFirewallExceptionsTest, WritesTheCurrentProfilesLists) {
  const AddCase& c = GetParam();
  WorkstationBuilder b;
  // The profile is switched on with exceptions allowed before the case's own lines.
  b.Ini(c.ini).Reg("; customer machine\n" + Profile("StandardProfile", 1, 0) + c.reg);
  FirewallPrograms(b);
  ScopedWorkstation ws(b);
  const std::string file = b.folder() + "/registry.reg";
  const std::string before = ReadHostFile(file);

  EXPECT_EQ(AddFirewallExceptions(), c.expected);

  const std::string after = ReadHostFile(file);
  // AddedLines also fails the test if any existing line changed or vanished, so additions must be
  // pure insertions.
  EXPECT_EQ(AddedLines(before, after), c.added);
  // After a successful add, the check must agree that every exception is defined.
  if (c.expected) {
    EXPECT_TRUE(AreFirewallExceptionsDefined());
  }
}

std::vector<std::string> Lines(const std::string& text) { return FileLines(text); }

const std::string kMode1 = "[FirewallAdministrator]\nMode=1\n";
// Lines expected for a new port list: an empty separator line, the list's key header, then every
// entry of kAllPortEntries.
const std::vector<std::string> kAddedPorts = [] {
  std::vector<std::string> l = {"", "[" + kPolicyKey + "StandardProfile\\GloballyOpenPorts\\List]"};
  for (const std::string& e : Lines(kAllPortEntries)) l.push_back(e);
  return l;
}();
const std::vector<std::string> kAddedPrograms = [] {
  std::vector<std::string> l = {"", "[" + kPolicyKey + "StandardProfile\\AuthorizedApplications\\List]"};
  for (const std::string& e : Lines(kAllProgramEntries)) l.push_back(e);
  return l;
}();

// Nothing may be written when the mode is unsupported, the administration class is not registered,
// elevation consent is declined on 6.0 or later, administrator rights are absent or the platform
// is unknown. An entry added by hand stays, and only the others are added, with no new key header.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddFirewallExceptionsTest,
    ::testing::Values(
        AddCase{"Mode1", kWinXP + kMode1, kRegisterAll, true, kAddedPorts},
        AddCase{"Mode2", kWinXP + "[FirewallAdministrator]\nMode=2\n", kRegisterAll, true, kAddedPrograms},
        AddCase{"Mode3", kWinXP + "[FirewallAdministrator]\nMode=3\n", kRegisterAll, true, kAddedPorts},
        AddCase{"UnsupportedMode", kWinXP + "[FirewallAdministrator]\nMode=0\n", kRegisterAll, false, {}},
        AddCase{"NotRegistered", kWinXP + kMode1, kRegisterFwMgr, false, {}},
        AddCase{"VistaConsentGiven", kVista + kMode1, kRegisterAll, true, kAddedPorts},
        AddCase{"VistaConsentDeclined", kVista + kMode1 + "[User]\nElevationConsent=0\n", kRegisterAll, false, {}},
        AddCase{"Windows7ConsentDeclined",
                "[System]\nPlatformId=2\nMajorVersion=7\nMinorVersion=0\n[User]\nElevationConsent=0\n",
                kRegisterAll,
                false,
                {}},
        // An entry already there stays as it is; only the missing ones are added.
        AddCase{"SomeAlreadyThere", kWinXP + kMode1,
                kRegisterAll + PortList("StandardProfile", PortEntry(46212, "TCP", "Added by hand")), true,
                [] {
                  // The hand-made 46212 entry is the first of kAllPortEntries and is not added
                  // again; its key already exists, so no header line appears.
                  std::vector<std::string> l = Lines(kAllPortEntries);
                  l.erase(l.begin());
                  return l;
                }()},
        AddCase{"DomainProfile", kWinXP + kMode1 + "[WindowsFirewall]\nCurrentProfile=domain\n", kRegisterAll, true,
                [] {
                  std::vector<std::string> l = {"", "[" + kPolicyKey + "DomainProfile\\GloballyOpenPorts\\List]"};
                  for (const std::string& e : Lines(kAllPortEntries)) l.push_back(e);
                  return l;
                }()},
        AddCase{"NoAdministratorRights", kWinXP + kMode1 + "[User]\nAdministrator=0\n", kRegisterAll, false, {}},
        AddCase{"UnknownWindows", "[System]\nPlatformId=3\n" + kMode1, kRegisterAll, false, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- The firewall's on/off state ----------------------------------------------------------------

struct StateCase {
  const char* name;
  friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
  std::string ini;
  std::string reg;
  TFirewallState expected;
};

class GetFirewallStateTest : public FirewallTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(GetFirewallStateTest, Answers) {
  const StateCase& c = GetParam();
  WorkstationBuilder b;
  b.Ini(c.ini).Reg(c.reg);
  ScopedWorkstation ws(b);
  EXPECT_EQ(GetFirewallState(), c.expected);
}

// Judging by these cases, Profile's two numbers are on and no-exceptions: (1,0) is enabled, (1,1)
// enabled without exceptions, and 0 first is disabled. The sharing class is asked only when the
// manager is missing or not registered.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetFirewallStateTest,
    ::testing::Values(
        StateCase{"OnWithExceptions", "", kRegisterAll + Profile("StandardProfile", 1, 0), fsEnabled},
        StateCase{"OnNoExceptions", "", kRegisterAll + Profile("StandardProfile", 1, 1), fsEnabledNoExceptions},
        StateCase{"Off", "", kRegisterAll + Profile("StandardProfile", 0, 1), fsDisabled},
        StateCase{"SwitchesMissing", "", kRegisterAll, fsDisabled},
        StateCase{"DomainProfileCounts", "[WindowsFirewall]\nCurrentProfile=domain\n",
                  kRegisterAll + Profile("StandardProfile", 0, 0) + Profile("DomainProfile", 1, 1),
                  fsEnabledNoExceptions},
        StateCase{"ManagerMissingSharingInstalled", "[WindowsFirewall]\nManager=missing\nSharingInstalled=1\n",
                  kRegisterAll + Profile("StandardProfile", 1, 0), fsSharingInstalled},
        StateCase{"ManagerMissingNoSharing", "[WindowsFirewall]\nManager=missing\n",
                  kRegisterAll + Profile("StandardProfile", 1, 0), fsDisabled},
        StateCase{"ManagerNotRegisteredSharingInstalled", "[WindowsFirewall]\nSharingInstalled=1\n", kRegisterSharing,
                  fsSharingInstalled},
        StateCase{"NothingRegistered", "[WindowsFirewall]\nSharingInstalled=1\n", "", fsDisabled},
        // Sharing is asked only when the manager cannot answer.
        StateCase{"ManagerAnswersOff", "[WindowsFirewall]\nSharingInstalled=1\n",
                  kRegisterAll + Profile("StandardProfile", 0, 0), fsDisabled}),
    [](const auto& p) { return std::string(p.param.name); });

// With nothing registered, the ProgID itself is unknown. With kRegisterFwMgr but the manager
// marked missing, its class is not registered. Both messages end with the ProgID.
TEST_F(FirewallTest, FirewallManagerCreationErrorsNameTheProgID) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Invalid class string, ProgID: \"HNetCfg.FwMgr\""},
      {kRegisterFwMgr, "Class not registered, ProgID: \"HNetCfg.FwMgr\""},
  };
  for (const auto& [reg, message] : cases) {
    WorkstationBuilder b;
    b.Reg(reg).Ini("[WindowsFirewall]\nManager=missing\n");
    ScopedWorkstation ws(b);
    try {
      CreateOleObject(ProgID_FwMgr);
      ADD_FAILURE() << "no error";
    } catch (const EOleSysError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// The interface is called through its table of functions: slot 7 is the mode, slot 13 the
// port check, whatever the C++ names.
TEST_F(FirewallTest, AdministrationObjectSlotOrder) {
  WorkstationBuilder b;
  b.Ini("[FirewallAdministrator]\nMode=3\n").Reg(kRegisterAdministrator + PortList("StandardProfile", kAllPortEntries));
  ScopedWorkstation ws(b);
  // Reads the object's function table directly, to fix the slot positions the probe calls through.
  platform::ComPtr<IFirewallAdministrator> admin = CoFirewallAdministrator::Create();
  void** table = *reinterpret_cast<void***>(admin.get());
  using ModeFn = HRESULT (*)(void*, std::int32_t*);
  using PortFn = HRESULT (*)(void*, std::int32_t, VARIANT_BOOL, VARIANT_BOOL*);
  std::int32_t mode = 0;
  // Slot 7 follows IUnknown's three and IDispatch's four entries, and must report the mode 3 from
  // the ini.
  ASSERT_EQ(reinterpret_cast<ModeFn>(table[7])(admin.get(), &mode), platform::S_OK);
  EXPECT_EQ(mode, 3);
  VARIANT_BOOL present = 0;
  // Slot 13 reports 2638 over UDP as present from the port list; slot 16, the last in declaration
  // order, reports port 9 over TCP as absent.
  ASSERT_EQ(reinterpret_cast<PortFn>(table[13])(admin.get(), 2638, platform::VARIANT_FALSE, &present), platform::S_OK);
  EXPECT_EQ(present, platform::VARIANT_TRUE);
  ASSERT_EQ(reinterpret_cast<PortFn>(table[16])(admin.get(), 9, platform::VARIANT_TRUE, &present), platform::S_OK);
  EXPECT_EQ(present, platform::VARIANT_FALSE);
}

// Fixes the program table's order and contents: four programs, the third with four ports whose
// second is not TCP, and the last with no ports.
TEST_F(FirewallTest, ProgramTable) {
  const auto& t = FirewallProgramTable();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_STREQ(t[2].Program, "DatabaseServer\\KVDBMgrN10.exe");
  EXPECT_EQ(t[0].ExceptionName, "EFT server for RUDOZ 8.0");
  EXPECT_EQ(t[3].ExceptionName, "Database manager for RUDOZ 8.0");
  EXPECT_EQ(t[2].Ports.size(), 4u);
  EXPECT_FALSE(t[2].Ports[1].Tcp);
  EXPECT_TRUE(t[3].Ports.empty());
}

}  // namespace
}  // namespace rudoz
