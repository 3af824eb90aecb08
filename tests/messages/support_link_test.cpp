// The support-link paragraph and the version data it names.
#include "messages/support_link.h"

#include <gtest/gtest.h>

#include "pe_writer.h"
#include "platform/platform.h"
#include "support/workstation_builder.h"

namespace rudoz::messages {
namespace {

// A code and the internet flag, with the exact HTML paragraph SupportLinkText must produce for
// them.
struct LinkCase {
  int code;
  bool internet;
  const char* text;
};

class SupportLinks : public ::testing::TestWithParam<LinkCase> {};

// TSupportVersionData is filled in the order Version, Release, ProductName, SubProduct, the same
// fields the version test checks below. The link therefore shows version=8 and release=r3.
TEST_P(SupportLinks, NameTheCodeAndTheVersion) {
  const TSupportVersionData version{8, 3, "rudoz", ""};
  EXPECT_EQ(SupportLinkText(GetParam().code, GetParam().internet, version), GetParam().text);
}

// With internet, the code, version, release prefixed by r, product and empty subproduct become
// query parameters of a link. Without internet, the text names the support page and the error
// number. For codes 0 and -1 the error-number sentence is left out.
INSTANTIATE_TEST_SUITE_P(
    Texts, SupportLinks,
    ::testing::Values(
        LinkCase{160000, true,
                 "<a href=\"http://support.norvex.example/support/FindError.aspx?code=160000&version=8&release=r3"
                 "&product=rudoz&subproduct=\"><img source=\"name\" data=\"_web\"/> Click here for more information "
                 "about this message</a>"},
        LinkCase{160000, false,
                 "For more information on this issue, visit <b>www.norvex.example/support/pos</b> and<br/>search on "
                 "error number <b>160000</b>."},
        LinkCase{0, false, "For more information on this issue, visit <b>www.norvex.example/support/pos</b>."},
        LinkCase{-1, false, "For more information on this issue, visit <b>www.norvex.example/support/pos</b>."}));

// The test relies on ProgramPath() naming this file inside the test workstation; it is the file
// whose version resource is read.
constexpr const char* kProgram = "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\ConnTest.exe";

struct VersionCase {
  const char* name;
  std::string file;  // empty: no program file
  TSupportVersionData expected;
};

// Builds a resource DLL holding one US-English version resource. Its file version is
// major.0.third. It holds an InternalName string only when internalName is not null, and the fixed
// info block only when fixed is true.
std::string WithVersion(std::uint16_t major, std::uint16_t third, const char* internalName, bool fixed = true) {
  tools::VersionInfo v;
  v.version[0] = major;
  v.version[1] = 0;
  v.version[2] = third;
  v.withFixedInfo = fixed;
  if (internalName) v.strings = {{"InternalName", internalName}};
  return tools::BuildResourceDll({{tools::kRtVersion, std::uint16_t{1}, tools::kLangEnglishUs, BuildVersionBlock(v)}});
}

class ProgramVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ProgramVersions, ComeFromTheVersionResourceOrTheFallback) {
  rudoz::testing::WorkstationBuilder b;
  if (!GetParam().file.empty()) b.File(kProgram, GetParam().file);
  rudoz::testing::ScopedWorkstation ws(b);
  // From the expected values: Version is the first part of the fixed version, Release is the third
  // part, and ProductName is InternalName.
  const TSupportVersionData d = ReadVersionInfo(platform::Files().ProgramPath());
  EXPECT_EQ(d.Version, GetParam().expected.Version);
  EXPECT_EQ(d.Release, GetParam().expected.Release);
  EXPECT_EQ(d.ProductName, GetParam().expected.ProductName);
  EXPECT_EQ(d.SubProduct, "");
}

// If the fixed block, the version resource or the whole file is missing, all values fall back to
// 18, 1 and rudoz. A missing InternalName alone keeps both numbers and leaves the name empty. The
// case names become the test names.
INSTANTIATE_TEST_SUITE_P(
    Files, ProgramVersions,
    ::testing::Values(VersionCase{"resource", WithVersion(8, 2, "ConnTest"), {8, 2, "ConnTest", ""}},
                      VersionCase{"no_internal_name", WithVersion(9, 4, nullptr), {9, 4, "", ""}},
                      VersionCase{"no_fixed_block", WithVersion(8, 2, "ConnTest", false), {18, 1, "rudoz", ""}},
                      VersionCase{"no_version_resource", tools::BuildResourceDll({}), {18, 1, "rudoz", ""}},
                      VersionCase{"absent", "", {18, 1, "rudoz", ""}}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace rudoz::messages
