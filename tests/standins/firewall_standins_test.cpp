#include "firewall/firewall_standins.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/cp1252.h"
#include "platform/firewall_interfaces.h"
#include "platform/platform.h"
#include "probes/firewall_fixtures.h"
#include "probes/ole_automation.h"
#include "probes/ole_error.h"
#include "probes/windows_firewall.h"

namespace rudoz::standins {
namespace {

using namespace rudoz::testing;
using platform::ComPtr;
using platform::HRESULT;
using platform::VARIANT;
using platform::VARIANT_BOOL;

class FirewallStandInTest : public ::testing::Test {
 protected:
  // Registration happens before each test builds its workstation. Creation still depends on that
  // workstation's registry, as the first test shows.
  void SetUp() override { RegisterFirewallStandIns(); }

  // Creates the administration object as a local server through the platform's COM. A failed
  // creation is recorded as a test failure and yields an empty pointer, which callers assert on
  // before use.
  static ComPtr<IFirewallAdministrator> Administrator() {
    ComPtr<IFirewallAdministrator> admin;
    EXPECT_EQ(platform::Com().CoCreateInstance(CLSID_FirewallAdministrator, nullptr, platform::CLSCTX_LOCAL_SERVER,
                                               IID_IFirewallAdministrator, admin.out()),
              platform::S_OK);
    return admin;
  }
  // Reads a value under the StandardProfile branch of the policy key from the current
  // workstation's registry file, returning "<missing>" when it is absent. The stored bytes are
  // taken as little-endian UTF-16: bytes 0x41,0x00 give 'A'.
  static std::string ListValue(const std::string& list, const std::string& name) {
    std::optional<platform::RegistryValue> v;
    auto* ws = dynamic_cast<platform::Workstation*>(&platform::Current());
    v = ws->registryFile().FindValue(kPolicyKey + "StandardProfile\\" + list, name);
    if (!v) return "<missing>";
    std::u16string u;
    // Stepping only while i + 1 is in range reads whole pairs, so a trailing odd byte is ignored.
    for (std::size_t i = 0; i + 1 < v->data.size(); i += 2)
      u += static_cast<char16_t>(v->data[i] | (v->data[i + 1] << 8));
    // Drops one terminating NUL so the result compares equal to plain text.
    if (!u.empty() && u.back() == 0) u.pop_back();
    return cp1252::FromUtf16(u);
  }
};

// With nothing registered, each of the three classes is refused as not registered, whatever
// context is asked for.
TEST_F(FirewallStandInTest, CreatedOnlyWhenTheWorkstationRegistersTheClass) {
  WorkstationBuilder b;
  ScopedWorkstation ws(b);
  for (const platform::GUID& clsid : {CLSID_FirewallAdministrator, CLSID_FwMgr, CLSID_NetSharingManager}) {
    // Seeding the out pointer with a non-null value shows that the failing call itself clears it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        platform::Com().CoCreateInstance(clsid, nullptr, platform::CLSCTX_INPROC_SERVER, platform::IID_IUnknown, &out),
        platform::REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(FirewallStandInTest, AdministrationObjectInterfacesAndReferences) {
  WorkstationBuilder b;
  b.Reg(kRegisterAdministrator);
  ScopedWorkstation ws(b);
  ComPtr<IFirewallAdministrator> admin = Administrator();
  ASSERT_TRUE(admin);
  std::int32_t mode = 0;
  EXPECT_EQ(admin->GetFirewallMode(&mode), platform::S_OK);
  EXPECT_EQ(mode, 2);  // the default mode
  void* other = nullptr;
  EXPECT_EQ(admin->QueryInterface(IID_INetSharingManager, &other), platform::E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  ComPtr<platform::IDispatch> dispatch;
  EXPECT_EQ(admin->QueryInterface(platform::IID_IDispatch, dispatch.out()), platform::S_OK);
  // The test's pointer and the IDispatch pointer each hold a reference, so AddRef returns 3 and
  // Release brings it back to 2.
  EXPECT_EQ(admin->AddRef(), 3u);
  EXPECT_EQ(admin->Release(), 2u);
  // A null out pointer is refused with E_POINTER rather than written through.
  EXPECT_EQ(admin->GetFirewallMode(nullptr), platform::E_POINTER);
}

// One registry variant for the presence query. The PrintTo friend makes a failing case print its
// name instead of its raw bytes.
struct PresenceCase {
  const char* name;
  friend void PrintTo(const PresenceCase& c, std::ostream* os) { *os << c.name; }
  std::string reg;
  bool expected;
};

class ProgramPresenceTest : public FirewallStandInTest, public ::testing::WithParamInterface<PresenceCase> {};

// Registers the administrator plus the case's registry text, then asks whether VerEvi.exe under
// kInstallDir is allowed.
TEST_P(ProgramPresenceTest, Answers) {
  WorkstationBuilder b;
  b.Reg(kRegisterAdministrator + GetParam().reg);
  ScopedWorkstation ws(b);
  ComPtr<IFirewallAdministrator> admin = Administrator();
  const std::u16string path = cp1252::ToUtf16(std::string(kInstallDir) + "\\VerEvi.exe");
  // The seed 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so the check proves the call wrote the
  // answer.
  VARIANT_BOOL present = 7;
  EXPECT_EQ(admin->IsApplicationAllowed(path.c_str(), &present), platform::S_OK);
  EXPECT_EQ(present, GetParam().expected ? platform::VARIANT_TRUE : platform::VARIANT_FALSE);
}

const std::string kVerEvi = std::string(kInstallDir) + "\\VerEvi.exe";
// Wraps registry lines in the StandardProfile program list, the profile the presence cases expect
// to be consulted.
std::string Apps(const std::string& lines) { return ProgramList("StandardProfile", lines); }

// The cases cover several conditions. A path in another letter case still matches, with "ENABLED"
// in capitals. A disabled entry, data naming another program, non-string data, a list in another
// profile only, and no list at all each answer false. The last argument names each instantiated
// test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramPresenceTest,
    ::testing::Values(
        PresenceCase{"Enabled", Apps(ProgramEntry("VerEvi.exe", "EFT")), true},
        PresenceCase{"OtherLetterCase",
                     Apps(RegText(platform::FoldCase(kVerEvi)) + "=" +
                          RegText(platform::FoldCase(kVerEvi) + ":*:ENABLED:x") + "\n"),
                     true},
        PresenceCase{"Disabled", Apps(ProgramEntry("VerEvi.exe", "EFT", "Disabled")), false},
        PresenceCase{"DataForAnotherProgram", Apps(RegText(kVerEvi) + "=\"C:\\\\Other.exe:*:Enabled:x\"\n"), false},
        PresenceCase{"DataNoString", Apps(RegText(kVerEvi) + "=dword:00000001\n"), false},
        PresenceCase{"OtherProfile", ProgramList("DomainProfile", ProgramEntry("VerEvi.exe", "EFT")), false},
        PresenceCase{"NoList", "", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FirewallStandInTest, PortExceptionsNeedTheirProtocol) {
  WorkstationBuilder b;
  // Two entries: a proper TCP entry for 2638, and one whose value name is 46210:TCP while its data
  // begins with port 46211.
  b.Reg(kRegisterAdministrator +
        PortList("StandardProfile", PortEntry(2638, "TCP", "L") + "\"46210:TCP\"=\"46211:TCP:*:Enabled:x\"\n"));
  ScopedWorkstation ws(b);
  ComPtr<IFirewallAdministrator> admin = Administrator();
  // Queries a port, with VARIANT_TRUE selecting TCP and VARIANT_FALSE UDP, and returns whether it
  // was reported open.
  auto open = [&](std::int32_t port, bool tcp) {
    VARIANT_BOOL present = 0;
    EXPECT_EQ(admin->IsPortOpen(port, tcp ? platform::VARIANT_TRUE : platform::VARIANT_FALSE, &present),
              platform::S_OK);
    return present == platform::VARIANT_TRUE;
  };
  EXPECT_TRUE(open(2638, true));
  // Only the TCP entry exists, so the same port over UDP is reported closed.
  EXPECT_FALSE(open(2638, false));
  EXPECT_FALSE(open(46210, true));  // the data names another port
}

TEST_F(FirewallStandInTest, AdditionsAndRemovalsWriteTheCurrentProfile) {
  WorkstationBuilder b;
  b.Reg(kRegisterAdministrator);
  ScopedWorkstation ws(b);
  ComPtr<IFirewallAdministrator> admin = Administrator();
  VARIANT_BOOL ok = 0;
  // AddPortEx stores the value "46212:TCP" with data in the form port:protocol:*:Enabled:name in
  // the StandardProfile open-ports list.
  ASSERT_EQ(admin->AddPortEx(u"RUDOZ Eft Server", 46212, platform::VARIANT_TRUE, &ok), platform::S_OK);
  EXPECT_EQ(ok, platform::VARIANT_TRUE);
  EXPECT_EQ(ListValue("GloballyOpenPorts\\List", "46212:TCP"), "46212:TCP:*:Enabled:RUDOZ Eft Server");
  const std::u16string path = cp1252::ToUtf16(kVerEvi);
  // Application entries are keyed by the full path, and their data repeats the path followed by
  // :*:Enabled: and the description.
  ASSERT_EQ(admin->AddApplication(path.c_str(), u"EFT server for RUDOZ 8.0", &ok), platform::S_OK);
  EXPECT_EQ(ListValue("AuthorizedApplications\\List", kVerEvi), kVerEvi + ":*:Enabled:EFT server for RUDOZ 8.0");

  // Removing a port keeps its value but rewrites the status field from Enabled to Disabled.
  ASSERT_EQ(admin->RemovePort(46212, platform::VARIANT_TRUE, &ok), platform::S_OK);
  EXPECT_EQ(ListValue("GloballyOpenPorts\\List", "46212:TCP"), "46212:TCP:*:Disabled:RUDOZ Eft Server");
  ASSERT_EQ(admin->RemoveApplication(path.c_str(), &ok), platform::S_OK);
  EXPECT_EQ(ok, platform::VARIANT_TRUE);
  VARIANT_BOOL present = platform::VARIANT_TRUE;
  admin->IsApplicationAllowed(path.c_str(), &present);
  EXPECT_EQ(present, platform::VARIANT_FALSE);
  // Removing what is not there changes nothing.
  EXPECT_EQ(admin->RemovePortEx(1, platform::VARIANT_FALSE, &ok), platform::S_OK);
  EXPECT_EQ(ok, platform::VARIANT_TRUE);
  EXPECT_EQ(ListValue("GloballyOpenPorts\\List", "1:UDP"), "<missing>");
  // Port 0 and port 70000 both fall outside the range the object accepts, so neither is written.
  EXPECT_EQ(admin->AddPort(u"x", 0, platform::VARIANT_TRUE, &ok), platform::E_INVALIDARG);
  EXPECT_EQ(admin->AddPort(u"x", 70000, platform::VARIANT_TRUE, &ok), platform::E_INVALIDARG);

  // What the object wrote is in the folder: a fresh read sees it.
  auto reopened = platform::Workstation::Open(b.folder());
  // The lookup uses "46212:tcp" although "46212:TCP" was written, so the freshly opened registry
  // finds value names regardless of letter case.
  EXPECT_TRUE(reopened->registryFile()
                  .FindValue(kPolicyKey + "StandardProfile\\GloballyOpenPorts\\List", "46212:tcp")
                  .has_value());
}

TEST_F(FirewallStandInTest, FirewallManagerLateBound) {
  WorkstationBuilder b;
  // The standard profile is set up so FirewallEnabled and ExceptionsNotAllowed read true, and the
  // domain profile so FirewallEnabled reads false.
  b.Reg(kRegisterFwMgr + Profile("StandardProfile", 1, 1) + Profile("DomainProfile", 0, 0));
  ScopedWorkstation ws(b);
  ComPtr<platform::IDispatch> manager = CreateOleObject(ProgID_FwMgr);
  // Member names are looked up regardless of case: "currentprofiletype" is answered, and the
  // current profile type reads 1.
  EXPECT_EQ(VariantToInt(DispatchGet(*manager.get(), u"currentprofiletype")), 1);
  ComPtr<platform::IDispatch> policy = VariantToDispatch(DispatchGet(*manager.get(), u"LocalPolicy"));
  ComPtr<platform::IDispatch> domain =
      VariantToDispatch(DispatchCall(*policy.get(), u"GetProfileByType", {VARIANT::FromInt(0)}));
  EXPECT_FALSE(VariantToBool(DispatchGet(*domain.get(), u"FirewallEnabled")));
  ComPtr<platform::IDispatch> current = VariantToDispatch(DispatchGet(*policy.get(), u"CurrentProfile"));
  EXPECT_TRUE(VariantToBool(DispatchGet(*current.get(), u"FirewallEnabled")));
  EXPECT_TRUE(VariantToBool(DispatchGet(*current.get(), u"ExceptionsNotAllowed")));

  // Runs a late-bound call and returns the HRESULT carried by an EOleSysError, or S_OK when
  // nothing is thrown. Any other exception passes through to the test.
  auto errorOf = [](auto&& call) -> HRESULT {
    try {
      call();
    } catch (const EOleSysError& e) {
      return e.ErrorCode();
    }
    return platform::S_OK;
  };
  EXPECT_EQ(errorOf([&] { DispatchGet(*manager.get(), u"RestoreDefaults"); }), platform::DISP_E_UNKNOWNNAME);
  // The error codes come from, in order: an unknown member name, a missing argument, profile type
  // 2 out of range, a string where an integer is needed (no conversion from "1"), and an argument
  // passed to a property.
  EXPECT_EQ(errorOf([&] { DispatchCall(*policy.get(), u"GetProfileByType", {}); }), platform::DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(errorOf([&] { DispatchCall(*policy.get(), u"GetProfileByType", {VARIANT::FromInt(2)}); }),
            platform::E_INVALIDARG);
  EXPECT_EQ(errorOf([&] { DispatchCall(*policy.get(), u"GetProfileByType", {VARIANT::FromString(u"1")}); }),
            platform::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(errorOf([&] { DispatchCall(*manager.get(), u"LocalPolicy", {VARIANT::FromInt(1)}); }),
            platform::DISP_E_BADPARAMCOUNT);
}

TEST_F(FirewallStandInTest, FirewallManagerReportedMissing) {
  WorkstationBuilder b;
  // The ini setting makes creation fail even though the registry registers the class.
  b.Reg(kRegisterFwMgr).Ini("[WindowsFirewall]\nManager=MISSING\n");
  ScopedWorkstation ws(b);
  void* out = nullptr;
  EXPECT_EQ(platform::Com().CoCreateInstance(CLSID_FwMgr, nullptr, platform::CLSCTX_INPROC_SERVER,
                                             platform::IID_IDispatch, &out),
            platform::REGDB_E_CLASSNOTREG);
}

// SharingInstalled is read from the workstation's ini. Without the section the answer is false,
// and only the value 1 gives true.
TEST_F(FirewallStandInTest, SharingManagerAnswersTheWorkstation) {
  for (const auto& [ini, expected] : std::vector<std::pair<std::string, VARIANT_BOOL>>{
           {"", platform::VARIANT_FALSE},
           {"[WindowsFirewall]\nSharingInstalled=1\n", platform::VARIANT_TRUE},
           {"[WindowsFirewall]\nSharingInstalled=0\n", platform::VARIANT_FALSE}}) {
    WorkstationBuilder b;
    b.Reg(kRegisterSharing).Ini(ini);
    ScopedWorkstation ws(b);
    ComPtr<INetSharingManager> sharing = CoNetSharingManager::Create();
    // The seed 5 is neither boolean value, so each iteration proves get_SharingInstalled wrote its
    // answer.
    VARIANT_BOOL installed = 5;
    EXPECT_EQ(sharing->get_SharingInstalled(&installed), platform::S_OK);
    EXPECT_EQ(installed, expected) << ini;
  }
}

}  // namespace
}  // namespace rudoz::standins
