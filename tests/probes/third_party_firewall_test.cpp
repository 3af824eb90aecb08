/*
 * Tests DetectThirdPartyFirewall against registry keys of several firewall products, each value
 * naming a path. Every workstation has the same directory and a file beside it, so the cases
 * differ only in which keys and values exist. The expected name is that of the product whose value
 * names an existing directory, or empty when none does.
 */
#include "probes/third_party_firewall.h"

#include <gtest/gtest.h>

#include "support/workstation_builder.h"

namespace rudoz {
namespace {

using testing::ScopedWorkstation;
using testing::WorkstationBuilder;

struct FirewallCase {
  const char* name;
  std::string reg;
  const char* expected;
};

void PrintTo(const FirewallCase& c, std::ostream* os) { *os << c.name; }

class ThirdPartyFirewall : public ::testing::TestWithParam<FirewallCase> {};

TEST_P(ThirdPartyFirewall, DetectsTheFirstProductWithAnExistingDirectory) {
  WorkstationBuilder b;
  b.Reg(GetParam().reg).Dir("C:\\FW\\Dir").File("C:\\FW\\rules.dat", "x");
  ScopedWorkstation ws(b);
  // A non-empty start value shows that the name is cleared when nothing is found.
  std::string name = "stale";
  DetectThirdPartyFirewall(name);
  EXPECT_EQ(name, GetParam().expected);
}

const char* kNorton = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Symantec\\InstalledApps]\n";
const char* kZone = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zone Labs\\ZoneAlarm]\n";
const char* kMcAfee = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\McAfee.com\\Personal Firewall]\n";
const char* kTrend = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TrendMicro\\PFW]\n";

// The cases expect the following. A product is found when any of its values names the directory,
// compared without regard to case or a trailing backslash. A value naming a file, a deleted
// directory, an empty string or a number finds nothing. An expandable string is used as stored.
// When two products qualify, the one the probe checks first wins, whatever the order of keys in
// the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThirdPartyFirewall,
    ::testing::Values(
        FirewallCase{"None", "", ""},
        FirewallCase{"NortonSecondValue",
                     std::string(kNorton) + "\"Norton Internet Security Data\"=\"C:\\\\FW\\\\Dir\"\n",
                     "Norton Internet Security"},
        FirewallCase{
            "NortonFirstValueStaleSecondGood",
            std::string(kNorton) +
                "\"Internet Security\"=\"C:\\\\Gone\"\n\"Norton Internet Security Data\"=\"c:\\\\fw\\\\DIR\\\\\"\n",
            "Norton Internet Security"},
        FirewallCase{"ZoneBeforeMcAfee",
                     std::string(kMcAfee) + "\"Install Dir\"=\"C:\\\\FW\\\\Dir\"\n" + kZone +
                         "\"InstallDirectory\"=\"C:\\\\FW\\\\Dir\"\n",
                     "Zone Alarm"},
        FirewallCase{"McAfee", std::string(kMcAfee) + "\"Install Dir\"=\"C:\\\\FW\\\\Dir\"\n", "McAfee Firewall"},
        FirewallCase{"TrendNamingAFile", std::string(kTrend) + "\"RulePath\"=\"C:\\\\FW\\\\rules.dat\"\n", ""},
        FirewallCase{"TrendDirectory", std::string(kTrend) + "\"RulePath\"=\"C:\\\\FW\\\\Dir\"\n",
                     "Trend Micro PC-cillin Internet Security"},
        FirewallCase{"DeletedDirectory", std::string(kZone) + "\"InstallDirectory\"=\"C:\\\\Gone\"\n", ""},
        FirewallCase{"ValueStoredAsNumber", std::string(kZone) + "\"InstallDirectory\"=dword:00000001\n", ""},
        FirewallCase{"ExpandableStringIsNotExpanded",
                     std::string(kZone) +
                         "\"InstallDirectory\"=hex(2):43,00,3a,00,5c,00,46,00,57,00,5c,00,44,00,69,00,72,00,00,00\n",
                     "Zone Alarm"},
        FirewallCase{"EmptyValue", std::string(kZone) + "\"InstallDirectory\"=\"\"\n", ""}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace rudoz
