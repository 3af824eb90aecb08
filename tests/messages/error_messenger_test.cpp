// The show operations: the message box each one describes, the internal-error message for ids
// the catalogue does not know, custom buttons, and the don't-show-again choices.
#include "messages/error_messenger.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "messenger_fixtures.h"

namespace rudoz::messages {
namespace {

using testing::RecordingForm;
using testing::TempDir;

// There are five records, codes 160000 to 160004. 160000 has %s and %d placeholders, a KB link and
// help_id 0. 160001 hides its code and has help id 31. 160002 uses indexed placeholders and its
// own headings. 160003 offers don't-show-again with the standard check box text, and 160004 offers
// it with its own text.
const char* const kCatalogue =
    "<record><code>160000</code><area>DB Access</area><functionality>Test</functionality>"
    "<internal_message>m</internal_message><problem>Cannot reach %s.</problem>"
    "<solution>Check %s and %d.</solution><show_kb_link>1</show_kb_link><help_id>0</help_id></record>"
    "<record><code>160001</code><area>DB Access</area><functionality>Test</functionality>"
    "<internal_message>m</internal_message><problem>Name missing.</problem><solution>Unused.</solution>"
    "<hide_code>1</hide_code><help_id>31</help_id></record>"
    "<record><code>160002</code><area>DB Access</area><functionality>Test</functionality>"
    "<internal_message>m</internal_message><problem>Data %0:s on %1:s.</problem><solution>Again %0:s.</solution>"
    "<problemheading>What happened</problemheading><solutionheading>What to do</solutionheading></record>"
    "<record><code>160003</code><area>DB Access</area><functionality>Test</functionality>"
    "<internal_message>m</internal_message><problem>Service stopped.</problem>"
    "<show_dont_show_me_again>true</show_dont_show_me_again></record>"
    "<record><code>160004</code><area>DB Access</area><functionality>Test</functionality>"
    "<internal_message>m</internal_message><problem>Folder missing.</problem>"
    "<show_dont_show_me_again>true</show_dont_show_me_again>"
    "<dont_show_me_again_text>Never again</dont_show_me_again_text></record>";

class Messenger : public ::testing::Test {
 protected:
  // SetUp loads the catalogue, routes every dialog into the recording form instead of the screen,
  // and puts the settings file in a settings folder below a temporary directory. That folder
  // exists only once a test or the messenger creates it.
  void SetUp() override {
    testing::LoadCatalogue(m, kCatalogue);
    m.ShowDlg = form.Shower();
    m.SettingsFileName = dir.path() + "/settings/Messages.ini";
  }
  // Valid only after at least one dialog was shown.
  const TKVMessageDlgInfo& Last() { return form.shown.back(); }
  // The file is read in binary so that CR LF breaks compare exactly; a missing file reads as an
  // empty string.
  std::string Settings() {
    std::ifstream in(m.SettingsFileName, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // dir is declared first, so it is destroyed after the form and the messenger.
  TempDir dir;
  RecordingForm form;
  TErrorMessenger m;
};

TEST_F(Messenger, ProblemSolutionDescribesBothParagraphsWithTheTemplate) {
  // The first argument list formats the problem text and the second formats the solution text: %s
  // takes the string and %d takes 3.
  EXPECT_EQ(m.ShowProblemSolutionFmt(160000, {"KVPR5SERVER1"}, {"the cable", 3}, -1), mrOk);
  ASSERT_EQ(form.shown.size(), 1u);
  const TKVMessageDlgInfo& i = Last();
  EXPECT_EQ(i.Caption, "Point of Sale Message");
  EXPECT_EQ(i.IconId, IDI_EXCLAMATION);
  EXPECT_EQ(i.Paragraph1.Heading, "Problem");
  EXPECT_EQ(i.Paragraph1.Text, "Cannot reach KVPR5SERVER1.");
  EXPECT_EQ(i.Paragraph2.Heading, "Solution");
  EXPECT_EQ(i.Paragraph2.Text, "Check the cable and 3.");
  EXPECT_EQ(i.Code, 160000);
  EXPECT_TRUE(i.ShowCode);
  EXPECT_TRUE(i.ShowKBLink);
  EXPECT_EQ(i.HelpContext, -1);  // help_id 0 counts as none
  EXPECT_TRUE(i.CheckBoxText.empty());
  EXPECT_EQ(i.DefaultResult, 0);
  // -1 for Left and Top leaves the dialog's position unset.
  EXPECT_EQ(i.Left, -1);
  EXPECT_EQ(i.Top, -1);
  ASSERT_EQ(i.ButtonCount, 1);
  EXPECT_EQ(i.Buttons[0].ModalResult, mrOk);
  EXPECT_EQ(i.Buttons[0].Glyph, 30108);
  EXPECT_EQ(i.Buttons[0].Caption, "");
}

TEST_F(Messenger, CatalogueHeadingsReplaceTheStandardOnes) {
  // %0:s and %1:s pick arguments by index, so "Shop" can be used twice in the problem and once in
  // the solution.
  m.ShowProblemSolutionFmt(160002, {"Shop", "SERVER1"}, {"Shop"}, -1);
  EXPECT_EQ(Last().Paragraph1.Heading, "What happened");
  EXPECT_EQ(Last().Paragraph1.Text, "Data Shop on SERVER1.");
  EXPECT_EQ(Last().Paragraph2.Heading, "What to do");
  EXPECT_EQ(Last().Paragraph2.Text, "Again Shop.");
}

TEST_F(Messenger, InfoHasOneParagraphWithoutHeadings) {
  m.ShowInfo(160001, -1);
  const TKVMessageDlgInfo& i = Last();
  EXPECT_EQ(i.IconId, IDI_ASTERISK);
  EXPECT_EQ(i.Caption, "Point of Sale Message");
  EXPECT_EQ(i.Paragraph1.Heading, "");
  EXPECT_EQ(i.Paragraph1.Text, "Name missing.");
  EXPECT_EQ(i.Paragraph2.Heading, "");
  EXPECT_EQ(i.Paragraph2.Text, "");
  EXPECT_FALSE(i.ShowCode);      // hide_code
  EXPECT_EQ(i.HelpContext, 31);  // the catalogue's help id when the caller passes -1
  EXPECT_FALSE(i.ShowKBLink);
  m.ShowInfo(160001, 5);
  EXPECT_EQ(Last().HelpContext, 5);  // the caller's own help context wins
}

struct UnknownCase {
  const char* name;
  bool problemSolution;
  std::vector<FormatArg> args;
  const char* paragraph1;
  const char* paragraph2;
};

// Combines the Messenger fixture with the UnknownCase parameters.
class UnknownIds : public Messenger, public ::testing::WithParamInterface<UnknownCase> {};

// Id 160005 is not in the catalogue.
TEST_P(UnknownIds, ShowTheInternalErrorWithoutTheCode) {
  const UnknownCase& c = GetParam();
  if (c.problemSolution)
    m.ShowProblemSolutionFmt(160005, c.args, {}, -1);
  else
    m.ShowInfoFmt(160005, c.args, -1);
  const TKVMessageDlgInfo& i = Last();
  EXPECT_EQ(i.Paragraph1.Text, c.paragraph1);
  EXPECT_EQ(i.Paragraph2.Text, c.paragraph2);
  EXPECT_EQ(i.Paragraph1.Heading, c.problemSolution ? "Problem" : "");
  EXPECT_FALSE(i.ShowCode);
  EXPECT_FALSE(i.ShowKBLink);
  EXPECT_EQ(i.Code, 160005);
  EXPECT_EQ(i.HelpContext, -1);
}

// Without arguments the text is "Internal error" and the id. With arguments only the first is
// appended, followed by a space, and a number argument prints as digits. The problem form adds a
// fixed second paragraph.
INSTANTIATE_TEST_SUITE_P(
    Ids, UnknownIds,
    ::testing::Values(
        UnknownCase{"info", false, {}, "Internal error 160005", ""},
        UnknownCase{"info_args", false, {"Shop", "x"}, "Internal error 160005 Shop ", ""},
        UnknownCase{"problem", true, {}, "Internal error 160005", "Please contact technical support."},
        UnknownCase{"problem_number", true, {42}, "Internal error 160005 42 ", "Please contact technical support."}),
    [](const ::testing::TestParamInfo<UnknownCase>& info) { return info.param.name; });

// The problem gets no argument for its %s, and the solution gets a string but no number for its
// %d. Both texts are shown unformatted, with no exception.
TEST_F(Messenger, TextsThatDoNotFitTheirArgumentsAreShownAsTheyStand) {
  m.ShowProblemSolutionFmt(160000, {}, {"only one"}, -1);
  EXPECT_EQ(Last().Paragraph1.Text, "Cannot reach %s.");
  EXPECT_EQ(Last().Paragraph2.Text, "Check %s and %d.");
}

TEST_F(Messenger, CustomButtonsTakeResultsGlyphsAndCaptions) {
  const std::int32_t results[] = {mrYes, mrNo, mrCancel};
  const std::int32_t glyphs[] = {-1, -3, 30110};
  const std::string captions[] = {"", "&Stop", "Later"};
  form.answer = mrNo;
  // The call returns the form's answer, here mrNo.
  EXPECT_EQ(m.ShowInfoCstmFmt(160001, {}, results, glyphs, captions, -1), mrNo);
  const TKVMessageDlgInfo& i = Last();
  ASSERT_EQ(i.ButtonCount, 3);
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(i.Buttons[b].ModalResult, results[b]);
    EXPECT_EQ(i.Buttons[b].Glyph, glyphs[b]);
    EXPECT_EQ(i.Buttons[b].Caption, captions[b]);
  }
}

// Six buttons raise std::runtime_error before any dialog is described.
TEST_F(Messenger, MoreThanFiveButtonsRaiseBeforeAnythingIsShown) {
  const std::int32_t results[] = {1, 2, 3, 4, 5, 6};
  const std::int32_t glyphs[] = {-1, -1, -1, -1, -1, -1};
  const std::string captions[6];
  try {
    m.ShowProblemSolutionCstmFmt(160000, {}, {}, results, glyphs, captions, -1);
    FAIL() << "shown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Buttons array too large");
  }
  EXPECT_TRUE(form.shown.empty());
  const std::int32_t five[] = {1, 2, 3, 4, 5};
  // Five buttons are accepted.
  EXPECT_NO_THROW(m.ShowInfoCstmFmt(160001, {}, five, glyphs, captions, -1));
}

// Ticking the box and answering Yes stores the answer under [Messages] as 160003=6 with CR LF
// breaks. After that, ShowInfo and ShowProblemSolutionFmt both return the stored answer without
// showing the window again.
TEST_F(Messenger, ATickedChoiceIsStoredAndSuppressesTheMessageAfterwards) {
  form.tick = true;
  form.answer = mrYes;
  EXPECT_EQ(m.ShowInfo(160003, -1), mrYes);
  EXPECT_EQ(Last().CheckBoxText, "Don't show this message again");
  EXPECT_NE(Settings().find("[Messages]\r\n160003=6\r\n"), std::string::npos) << Settings();
  EXPECT_EQ(m.ReadDontShowChoice(160003), mrYes);

  form.answer = mrNo;
  EXPECT_EQ(m.ShowInfo(160003, -1), mrYes);  // the stored answer, no window
  EXPECT_EQ(form.shown.size(), 1u);
  EXPECT_EQ(m.ShowProblemSolutionFmt(160003, {}, {}, -1), mrYes);
  EXPECT_EQ(form.shown.size(), 1u);
}

// stored is what ReadDontShowChoice must return afterwards; 0 means nothing was stored.
struct ChoiceCase {
  const char* name;
  std::int32_t id;
  bool tick;
  int answer;
  const char* checkBoxText;  // nullptr: no check box
  int stored;
};

class DontShowChoices : public Messenger, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(DontShowChoices, AreStoredOnlyWhenTickedAndNotCancelled) {
  const ChoiceCase& c = GetParam();
  form.tick = c.tick;
  form.answer = c.answer;
  EXPECT_EQ(m.ShowInfo(c.id, -1), c.answer);
  EXPECT_EQ(Last().CheckBoxText, c.checkBoxText ? c.checkBoxText : "");
  EXPECT_EQ(m.ReadDontShowChoice(c.id), c.stored);
}

// A ticked OK or Abort is stored, but a ticked Cancel is not, and nothing is stored when the box
// is left unticked. 160003 uses the standard check box text. 160001 has no
// show_dont_show_me_again, so it gets no check box and nothing is stored even though the form
// ticks.
INSTANTIATE_TEST_SUITE_P(Answers, DontShowChoices,
                         ::testing::Values(ChoiceCase{"ticked_ok", 160004, true, mrOk, "Never again", mrOk},
                                           ChoiceCase{"ticked_cancel", 160004, true, mrCancel, "Never again", 0},
                                           ChoiceCase{"unticked", 160004, false, mrOk, "Never again", 0},
                                           ChoiceCase{"ticked_abort", 160003, true, mrAbort,
                                                      "Don't show this message again", mrAbort},
                                           ChoiceCase{"no_box", 160001, true, mrOk, nullptr, 0}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST_F(Messenger, OtherSettingsInTheFileAreKept) {
  std::filesystem::create_directories(dir.path() + "/settings");
  // The file already holds a comment line, another section and an old entry, 160004=0.
  std::ofstream(m.SettingsFileName, std::ios::binary) << "; mine\r\n[Window]\r\nLeft=5\r\n[Messages]\r\n160004=0\r\n";
  form.tick = true;
  m.ShowInfo(160004, -1);
  // Only the existing entry's value changes, to 1 for mrOk; everything else in the file stays byte
  // for byte.
  EXPECT_EQ(Settings(), "; mine\r\n[Window]\r\nLeft=5\r\n[Messages]\r\n160004=1\r\n");
}

TEST_F(Messenger, ASettingsFileThatCannotBeWrittenLosesTheChoiceSilently) {
  // The settings "folder" is a file: nothing can be made below it.
  std::ofstream(dir.path() + "/settings", std::ios::binary) << "a file";
  form.tick = true;
  // The show still returns the answer and raises no error, but the choice is not stored, so the
  // next show opens the dialog again.
  EXPECT_EQ(m.ShowInfo(160004, -1), mrOk);
  EXPECT_EQ(m.ReadDontShowChoice(160004), 0);
  EXPECT_EQ(m.ShowInfo(160004, -1), mrOk);
  EXPECT_EQ(form.shown.size(), 2u);
}

}  // namespace
}  // namespace rudoz::messages
