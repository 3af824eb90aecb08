// The messenger reached through the installation context: the catalogue read from the message
// library in the program's directory (real PE files made by the build's generator), the
// program's own module as the fallback, and the retry after a failed load.
#include "messages/installation_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "messenger_fixtures.h"
#include "pe_writer.h"
#include "support/workstation_builder.h"

namespace rudoz::messages {
namespace {

using testing::RecordingForm;
using testing::TempDir;

// The program directory that the workstation builder puts files under; each File call below joins
// this prefix with a file name, and the library or module is found there.
constexpr const char* kProgramDir = "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\";

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, which the
// cases below treat as no library at all.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fixture libraries are read from the RUDOZ_TEST_LIBRARIES directory by case name; for example,
// Fixture("no_242") reads <dir>/no_242.dll.
std::string Fixture(const char* name) { return ReadFile(std::string(RUDOZ_TEST_LIBRARIES) + "/" + name + ".dll"); }

struct LibraryCase {
  const char* name;
  // codes lists the message codes expected, in catalogue order, and stays empty when nothing
  // loads; raises says whether GetErrorMessenger throws.
  std::string library;  // the bytes of ZIVOZAdo.dll; empty: no such file
  std::vector<int> codes;
  bool raises;
};

class MessageLibraries : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(MessageLibraries, LoadTheirCatalogueOnFirstUse) {
  const LibraryCase& c = GetParam();
  rudoz::testing::WorkstationBuilder b;
  // Only a non-empty library is written, so the "absent" case leaves the program directory without
  // the library.
  if (!c.library.empty()) b.File(std::string(kProgramDir) + "ZIVOZAdo.dll", c.library);
  rudoz::testing::ScopedWorkstation ws(b);
  TempDir dir;
  RecordingForm form;
  // The settings file goes into a fresh temporary directory, so runs share no state, and dialogs
  // go to the recording form instead of a window.
  TInstallationContext context(dir.path() + "/Messages.ini", form.Shower());
  if (c.raises) {
    EXPECT_THROW(context.GetErrorMessenger(), EErrorMsngrLoadError);
    // A failed load does not mark the context as loaded, so the failure is not cached.
    EXPECT_FALSE(context.Loaded());
    // The next call tries again (and fails again: the library is the same).
    EXPECT_THROW(context.GetErrorMessenger(), EErrorMsngrLoadError);
    EXPECT_FALSE(context.Loaded());
    return;
  }
  // The catalogue is read on the first GetErrorMessenger call, not in the constructor.
  TErrorMessenger& m = context.GetErrorMessenger();
  EXPECT_TRUE(context.Loaded());
  std::vector<int> codes;
  for (const TErrorMessage& e : m.Messages) codes.push_back(e.Code);
  EXPECT_EQ(codes, c.codes);
  // A second call returns the same messenger, so a loaded catalogue is read once.
  EXPECT_EQ(&context.GetErrorMessenger(), &m);
}

// The naming lambda turns each case's name into the test name suffix, so names must be letters,
// digits and underscores. A library that breaks after two records keeps those two, while one
// broken before the first record throws. Plain text, an empty catalogue, a library without
// resource 242 and a missing file all load an empty catalogue without throwing.
INSTANTIATE_TEST_SUITE_P(
    Files, MessageLibraries,
    ::testing::Values(
        LibraryCase{
            "shipped", ReadFile(RUDOZ_MESSAGE_LIBRARY), {160000, 160001, 160002, 160003, 160004, 160008}, false},
        LibraryCase{"broken_after_two", Fixture("broken_after_two"), {160000, 160001}, false},
        LibraryCase{"broken_before_first", Fixture("broken_before_first"), {}, true},
        LibraryCase{"empty_catalogue", Fixture("empty_catalogue"), {}, false},
        LibraryCase{"no_242", Fixture("no_242"), {}, false},
        LibraryCase{"not_a_library", "plain text, no library", {}, false}, LibraryCase{"absent", "", {}, false}),
    [](const ::testing::TestParamInfo<LibraryCase>& info) { return info.param.name; });

TEST(InstallationContext, WithoutLibraryTheProgramsOwnModuleIsRead) {
  rudoz::testing::WorkstationBuilder b;
  // The module is built as a resource library holding one US English RCDATA resource, id 242, with
  // a one-record catalogue, so its code 7 proves the module was read.
  b.File(std::string(kProgramDir) + "ConnTest.exe",
         tools::BuildResourceDll({{tools::kRtRcData, std::uint16_t{242}, tools::kLangEnglishUs,
                                   "<m><record><code>7</code><area>a</area><functionality>f</functionality>"
                                   "<internal_message>i</internal_message></record></m>"}}));
  rudoz::testing::ScopedWorkstation ws(b);
  TempDir dir;
  // No shower is needed because nothing is shown.
  TInstallationContext context(dir.path() + "/Messages.ini", nullptr);
  ASSERT_EQ(context.GetErrorMessenger().Messages.size(), 1u);
  EXPECT_EQ(context.GetErrorMessenger().Messages[0].Code, 7);
  // Falling back to the module leaves Library() null.
  EXPECT_EQ(context.Library(), nullptr);
}

TEST(InstallationContext, TheShippedLibraryShowsTheTestConnectionMessages) {
  rudoz::testing::WorkstationBuilder b;
  b.File(std::string(kProgramDir) + "ZIVOZAdo.dll", ReadFile(RUDOZ_MESSAGE_LIBRARY));
  rudoz::testing::ScopedWorkstation ws(b);
  TempDir dir;
  RecordingForm form;
  TInstallationContext context(dir.path() + "/Messages.ini", form.Shower());
  TErrorMessenger& m = context.GetErrorMessenger();
  EXPECT_NE(context.Library(), nullptr);
  // Code 160000 gets "SERVER1Shop" in bold in paragraph 1, and 160002 gets "Shop" in italics in
  // paragraph 2.
  m.ShowProblemSolutionFmt(160000, {"SERVER1Shop"}, {}, -1);
  m.ShowProblemSolutionFmt(160002, {"Shop"}, {"Shop"}, -1);
  m.ShowInfo(160001, -1);
  m.ShowInfo(160008, -1);
  ASSERT_EQ(form.shown.size(), 4u);
  EXPECT_NE(form.shown[0].Paragraph1.Text.find("<b>SERVER1Shop</b>"), std::string::npos);
  EXPECT_NE(form.shown[0].Paragraph2.Text.find("\rThen test the connection again."), std::string::npos);
  EXPECT_TRUE(form.shown[0].ShowKBLink);
  EXPECT_NE(form.shown[1].Paragraph2.Text.find("<i>Shop</i>"), std::string::npos);
  // None of the four dialogs fell back to an internal-error text, so every code was found in the
  // shipped catalogue.
  for (const TKVMessageDlgInfo& i : form.shown) EXPECT_EQ(i.Paragraph1.Text.find("Internal error"), std::string::npos);
}

TEST(InstallationContext, SettingsLiveWhereTheEnvironmentSays) {
  struct Env {
    const char* settings;
    const char* config;
    const char* home;
    const char* expected;
  };
  const char* saved[3] = {std::getenv("RUDOZ_SETTINGS"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")};
  // Values are copied into strings before any setenv, because setenv may invalidate the pointers
  // that getenv returned.
  const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
  for (const Env& e :
       {Env{"/tmp/x/My.ini", "/cfg", "/home/u", "/tmp/x/My.ini"}, Env{"", "/cfg", "/home/u", "/cfg/rudoz/Messages.ini"},
        Env{nullptr, nullptr, "/home/u", "/home/u/.config/rudoz/Messages.ini"}}) {
    // A null value removes the variable, which differs from setting it to an empty string.
    auto set = [](const char* name, const char* v) { v ? ::setenv(name, v, 1) : ::unsetenv(name); };
    set("RUDOZ_SETTINGS", e.settings);
    set("XDG_CONFIG_HOME", e.config);
    set("HOME", e.home);
    EXPECT_EQ(DefaultSettingsFileName(), e.expected);
  }
  const char* names[3] = {"RUDOZ_SETTINGS", "XDG_CONFIG_HOME", "HOME"};
  // A variable that was absent before the test is removed again, not left set to an empty string.
  for (int i = 0; i < 3; ++i) saved[i] ? ::setenv(names[i], keep[i].c_str(), 1) : ::unsetenv(names[i]);
}

}  // namespace
}  // namespace rudoz::messages
