/*
 * Tests the rich-markup label: how plain captions become markup, how list markers are numbered,
 * and how the label lays out, paints and follows links. The fixture supplies a label on a form,
 * plus Width and LineHeight helpers measured with the fixture's font, whose base size is 8 points.
 * Layout tests call Paint before reading Areas() or Links(), so the link rectangles they check
 * belong to the most recent paint. Link tests clear the platform journal first and then read back
 * the shell and protocol calls a click made.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "platform/journal.h"
#include "rich_label_fixture.h"
#include "support/workstation_builder.h"
#include "ui/list_markers.h"
#include "ui/rich_markup_text.h"
#include "urlprotocol/url_protocol_standin.h"

using namespace rudoz;
using namespace rudoz::ui;
using rudoz::testing::RichLabelFixture;

// Each of \r\n, \r and \n becomes one break, so the trailing "\n\r" gives two <br/>. Without
// preserved white space, each run of blanks, tabs or line ends collapses to one blank. A single &
// underlines the next character and makes it the accelerator, and the last one wins: "&a &b" gives
// 'b'. && stays a literal &, entities pass unchanged, and a lone trailing & is dropped. With
// accelerators off, & is kept as text.
TEST(GetLabelText, WhiteSpaceAndAccelerator) {
  struct Case {
    const char* caption;
    bool preserve, accel;
    const char* text;
    std::optional<char> key;
  } cases[] = {
      {"a\tb", true, true, "a<tab/>b", {}},
      {"a\r\nb\rc\nd\n\r", true, true, "a<br/>b<br/>c<br/>d<br/><br/>", {}},
      {"a\t\tb  c\r\n", false, true, "a b c ", {}},
      {"&File", true, true, "<u>F</u>ile", 'F'},
      {"A&&B", true, true, "A&B", {}},
      {"&a &b", true, true, "a <u>b</u>", 'b'},
      {"&a&&", true, true, "<u>a</u>&", 'a'},
      {"x &amp; &lt;y&#65;&quot;&apos;&gt;", true, true, "x &amp; &lt;y&#65;&quot;&apos;&gt;", {}},
      {"\x01&amp;", true, true, "\x01&amp;", {}},
      {"end&", true, true, "end", {}},
      {"&File", true, false, "&File", {}},
  };
  for (const Case& c : cases) {
    const RichMarkupText got = GetLabelText(c.caption, c.preserve, c.accel);
    EXPECT_EQ(got.Text, c.text) << c.caption;
    EXPECT_EQ(got.Accelerator, c.key) << c.caption;
  }
}

// Letter markers count without a zero digit: 27 = 1×26 + 1 gives "AA", 702 = 26×27 gives two Zs,
// and 703 starts three letters. Zero gives an empty marker for letters and for roman numerals.
// Roman numerals use the subtractive forms (4 → iv, 1994 → MCMXCIV). A value past 3999, such as
// INT_MAX, falls back to decimal, as do "1", the empty type and unknown types.
TEST(ListMarkers, NumbersLettersAndRomanNumerals) {
  struct Case {
    const char* type;
    std::int32_t counter;
    const char* text;
  } cases[] = {
      {"1", 12, "12"},
      {"", -3, "-3"},
      {"A", 1, "A"},
      {"a", 26, "Z"},
      {"A", 27, "AA"},
      {"b", 28, "ab"},
      {"B", 702, "zz"},
      {"A", 703, "AAA"},
      {"A", 0, ""},
      {"XXL", 1994, "MCMXCIV"},
      {"xl", 4, "iv"},
      {"XL", 9, "ix"},
      {"XXL", 3999, "MMMCMXCIX"},
      {"XXL", 0, ""},
      {"XXL", 2147483647, "2147483647"},
      {"nonsense", 5, "5"},
  };
  // ListTypeOf matches type names regardless of case, as "IMAGE" and "Disc" show.
  for (const Case& c : cases) EXPECT_EQ(ListNumberText(ListTypeOf(c.type), c.counter), c.text) << c.type << c.counter;
  EXPECT_EQ(ListTypeOf("IMAGE"), ltImage);
  EXPECT_EQ(ListTypeOf("Disc"), ltDisc);
}

// An empty subclass, so these tests group under the name RichLabel.
class RichLabel : public RichLabelFixture {};

// Without word wrap, auto-size takes the widest line for the width and adds up every line's own
// height.
TEST_F(RichLabel, AutoSizeWithoutWordWrapTakesTheWidestLineAndAllLines) {
  label->SetCaption("Hello<br/>Wide world<br/>x");
  EXPECT_EQ(label->width(), Width("Wide world"));
  EXPECT_EQ(label->height(), 3 * LineHeight());
  // A bigger font on the last line makes that line taller.
  label->SetCaption("Hello<br/><f size=\"+10\">Big</f>");
  // "+10" is relative to the 8-point base, so the last line is measured at 18 points.
  EXPECT_EQ(label->width(), std::max(Width("Hello"), Width("Big", 18)));
  EXPECT_EQ(label->height(), LineHeight() + LineHeight(18));
}

// With word wrap on, auto-size keeps the width it was given (200) and fits only the height to the
// text.
TEST_F(RichLabel, AutoSizeWithWordWrapKeepsTheWidth) {
  label->resize(200, 10);
  label->SetWordWrap(true);
  label->SetCaption("short");
  EXPECT_EQ(label->width(), 200);
  EXPECT_EQ(label->height(), LineHeight());
}

// Each word of a link gets its own area. "one " and "two " fit in Width("one two ") + 2, so "two"
// starts where "one " ends, and "three" wraps to the second line at x 0.
TEST_F(RichLabel, WordWrapMovesWordsThatDoNotFit) {
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  const int width = Width("one two ") + 2;
  label->resize(width, 200);
  label->SetCaption("<a href=\"x\">one two three</a>");
  Paint();
  const auto areas = Areas();
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_EQ(areas[0], (TRect{0, 0, Width("one "), LineHeight()}));
  EXPECT_EQ(areas[1].Left, Width("one "));
  EXPECT_EQ(areas[2], (TRect{0, LineHeight(), Width("three"), 2 * LineHeight()}));
}

// A single word wider than the 20-pixel line is still moved to the next line, and its area runs
// past the right edge.
TEST_F(RichLabel, AWordWiderThanTheLineStillMovesDownAndOverflows) {
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->resize(20, 200);
  label->SetCaption("<a href=\"x\">wwwwwwwwwwww</a>");
  Paint();
  ASSERT_EQ(Areas().size(), 1u);
  EXPECT_EQ(Areas()[0], (TRect{0, LineHeight(), Width("wwwwwwwwwwww"), 2 * LineHeight()}));
}

// Each line is aligned by its own spare width. Centred, "ab" starts at (300 − Width("ab")) / 2 and
// "abcdef" at (300 − Width("abcdef")) / 2; right-aligned, each starts at 300 minus its width.
TEST_F(RichLabel, CentredAndRightAlignedLinesUseTheirOwnSpareWidth) {
  label->SetAutoSize(false);
  label->resize(300, 100);
  label->SetCaption("<a href=\"1\">ab</a><br/><a href=\"2\">abcdef</a>");
  struct Case {
    TAlignment alignment;
    int first, second;
  } cases[] = {
      {taCenter, (300 - Width("ab")) / 2, (300 - Width("abcdef")) / 2},
      {taRightJustify, 300 - Width("ab"), 300 - Width("abcdef")},
      {taLeftJustify, 0, 0},
  };
  for (const Case& c : cases) {
    label->SetAlignment(c.alignment);
    Paint();
    ASSERT_EQ(Areas().size(), 2u);
    EXPECT_EQ(Areas()[0].Left, c.first) << c.alignment;
    EXPECT_EQ(Areas()[1].Left, c.second) << c.alignment;
    EXPECT_EQ(Areas()[1].Top, LineHeight());
  }
}

// A style only covers an element's content. style="empty" on <b> makes its content plain even
// inside another <b>, while on <a> it keeps the inherited italic and underline. A closing </B>
// ends a <B>, and the bold inside an unknown element does not reach the link after it.
TEST_F(RichLabel, FormattingAppliesToTheContentOnly) {
  struct Case {
    const char* markup;
    const char* text;
    int style;
  } cases[] = {
      {"<b><a href=\"x\">bold</a></b>", "bold", fsBold},
      {"<b>x<b style=\"empty\"><a href=\"x\">plain</a></b></b>", "plain", 0},
      {"<B>x</B><a href=\"x\">after</a>", "after", 0},
      {"<i><u><a href=\"x\" style=\"empty\">iu</a></u></i>", "iu", fsItalic | fsUnderline},
      {"<unknown><b>hidden</b></unknown><a href=\"x\">shown</a>", "shown", 0},
  };
  for (const Case& c : cases) {
    label->SetCaption(c.markup);
    Paint();
    ASSERT_EQ(Areas().size(), 1u) << c.markup;
    EXPECT_EQ(Areas()[0].Width(), Width(c.text, 8, c.style)) << c.markup;
  }
}

// Sizes with a sign are added to the 8-point base (+4 → 12, −2 → 6), and plain numbers are taken
// as given. A value that is not a number keeps 8. Results are clamped to the range 1 to 1000.
TEST_F(RichLabel, FontElementSizes) {
  struct Case {
    const char* size;
    int points;
  } cases[] = {{"+4", 12}, {"-2", 6}, {"14", 14}, {"big", 8}, {"-100", 1}, {"99999999", 1000}};
  for (const Case& c : cases) {
    label->SetCaption(std::string("<f size=\"") + c.size + "\"><a href=\"x\">Size</a></f>");
    Paint();
    ASSERT_EQ(Areas().size(), 1u);
    EXPECT_EQ(Areas()[0].Width(), Width("Size", c.points)) << c.size;
  }
}

// A stray '<' stops parsing, so only "before " (with its trailing blank) is drawn. Elements left
// open still format the text read so far, and an empty caption auto-sizes to width 0.
TEST_F(RichLabel, BrokenMarkupDrawsWhatWasParsedBeforeTheError) {
  label->SetCaption("before < after");
  EXPECT_EQ(label->width(), Width("before "));
  label->SetCaption("<b>open <i>never closed");
  EXPECT_EQ(label->width(), Width("open ", 8, fsBold) + Width("never closed", 8, fsBold | fsItalic));
  label->SetCaption("");
  EXPECT_EQ(label->width(), 0);
}

// 255 <b> levels plus the <a> come to 256 levels, and that link is kept. One more <b> pushes the
// inner link past the limit, so only "top" remains.
TEST_F(RichLabel, ElementsDeeperThan256LevelsAreSkipped) {
  auto nested = [](int levels, const std::string& inner) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "<b>";
    s += inner;
    for (int i = 0; i < levels; ++i) s += "</b>";
    return s;
  };
  label->SetCaption(nested(255, "<a href=\"deep\">x</a>") + "<a href=\"top\">y</a>");
  Paint();
  EXPECT_EQ(Areas().size(), 2u);
  label->SetCaption(nested(256, "<a href=\"deep\">x</a>") + "<a href=\"top\">y</a>");
  Paint();
  ASSERT_EQ(Areas().size(), 1u);
  EXPECT_EQ(Links()[0].Href, "top");
  // Ten thousand levels parse, draw and free without recursion per level.
  label->SetCaption(nested(10000, "deep") + "<a href=\"top\">y</a>");
  Paint();
  EXPECT_EQ(Areas().size(), 1u);
}

// <br size> gives that many breaks, and an invalid size gives one. <tab/> defaults to eight
// blanks, and a negative size gives none. <quote> starts a new line indented eight blanks, and
// indent="0" still leaves one. <hr/> takes one and a half lines plus a break, and nobreak drops
// the break. goto pos is absolute and clamps negatives to 0, while shift is relative to the
// current x. <block> makes later lines start at the x where the block began.
TEST_F(RichLabel, LineBreaksTabsRulesAndQuotes) {
  label->SetAutoSize(false);
  label->resize(400, 300);
  const int h = LineHeight(), blank = Width(" ");
  struct Case {
    const char* markup;
    TRect area;
  } cases[] = {
      {"a<br/><a href=\"x\">b</a>", {0, h, Width("b"), 2 * h}},
      {"a<br size=\"2\"/><a href=\"x\">b</a>", {0, 2 * h, Width("b"), 3 * h}},
      {"a<br size=\"x\"/><a href=\"x\">b</a>", {0, h, Width("b"), 2 * h}},
      {"<tab/><a href=\"x\">b</a>", {Width("        "), 0, Width("        ") + Width("b"), h}},
      {"<tab size=\"-3\"/><a href=\"x\">b</a>", {0, 0, Width("b"), h}},
      {"<quote><a href=\"x\">q</a></quote>", {8 * blank, h, 8 * blank + Width("q"), 2 * h}},
      {"<quote indent=\"0\"><a href=\"x\">q</a></quote>", {blank, h, blank + Width("q"), 2 * h}},
      {"<p>a</p><a href=\"x\">b</a>", {0, h, Width("b"), 2 * h}},
      {"<hr/><a href=\"x\">b</a>", {0, 2 * h + h / 2, Width("b"), 3 * h + h / 2}},
      {"<hr nobreak=\"true\"/><a href=\"x\">b</a>", {0, h + h / 2, Width("b"), 2 * h + h / 2}},
      {"<goto pos=\"50\" ypos=\"20\"/><a href=\"x\">b</a>", {50, 20, 50 + Width("b"), 20 + h}},
      {"ab<goto shift=\"-5\" yshift=\"3\"/><a href=\"x\">b</a>",
       {Width("ab") - 5, 3, Width("ab") - 5 + Width("b"), 3 + h}},
      {"<goto pos=\"-5\" ypos=\"0\"/><a href=\"x\">b</a>", {0, 0, Width("b"), h}},
      {"ab<block>c<br/><a href=\"x\">d</a></block>", {Width("abc") - Width("c"), h, Width("ab") + Width("d"), 2 * h}},
  };
  for (const Case& c : cases) {
    label->SetCaption(c.markup);
    Paint();
    ASSERT_EQ(Areas().size(), 1u) << c.markup;
    EXPECT_EQ(Areas()[0], c.area) << c.markup;
  }
}

// With start 27 and type "A", the first marker is "AA)". Items are indented eight blanks and each
// takes a line, so "z" after the two items lands on the fourth line (top 3h).
TEST_F(RichLabel, ListsIndentAndNumberTheirItems) {
  label->SetAutoSize(false);
  label->resize(400, 300);
  const int h = LineHeight(), blank = Width(" ");
  label->SetCaption(
      "<list type=\"A\" start=\"27\" delim=\")\"><li><a href=\"1\">x</a></li><li>y</li></list><a href=\"2\">z</a>");
  QImage image = Paint();
  ASSERT_EQ(Areas().size(), 2u);
  EXPECT_EQ(Areas()[0], (TRect{8 * blank, h, 8 * blank + Width("x"), 2 * h}));
  EXPECT_EQ(Areas()[1], (TRect{0, 3 * h, Width("z"), 4 * h}));
  // The marker "AA)" ends two blanks before the item's text.
  const int markerRight = 8 * blank - 2 * blank;
  EXPECT_TRUE(HasInk(image, QRect(markerRight - Width("AA)"), h, Width("AA)"), h)));
  // The two-blank gap between the marker and the text must stay empty.
  EXPECT_FALSE(HasInk(image, QRect(markerRight + 1, h, 2 * blank - 2, h)));
  // nobreak starts the first item on the current line.
  label->SetCaption("ab<list nobreak=\"true\" indent=\"3\"><li><a href=\"1\">x</a></li></list>");
  Paint();
  ASSERT_EQ(Areas().size(), 1u);
  EXPECT_EQ(Areas()[0], (TRect{3 * blank, 0, 3 * blank + Width("x"), h}));
}

// Each marker type, including "custom" with its bullet attribute and decimal "1", must put ink
// within the six blanks left of the item on the item's line.
TEST_F(RichLabel, EverySymbolMarkerDrawsLeftOfTheItem) {
  label->SetAutoSize(false);
  label->resize(300, 100);
  const int blank = Width(" ");
  for (const char* type : {"disc", "check", "triangle", "circle", "square", "box", "custom", "1"}) {
    label->SetCaption(std::string("<list type=\"") + type + "\"><li bullet=\"*\">item</li></list>");
    const QImage image = Paint();
    EXPECT_TRUE(HasInk(image, QRect(0, LineHeight(), 8 * blank - 2 * blank, LineHeight()))) << type;
  }
}

// An unknown colour reference is tolerated. Once disabled, no red is drawn and text appears in the
// button shadow and highlight colours.
TEST_F(RichLabel, ColoursAndTheDisabledLook) {
  label->SetCaption("<c ref=\"clRed\">XXXX</c> <c bkcolor=\"$00FF0000\">YY</c> <c ref=\"bogus\">ZZ</c>");
  QImage image = Paint();
  EXPECT_GT(CountColour(image, QColor(255, 0, 0)), 10);
  EXPECT_GT(CountColour(image, QColor(0, 0, 255)), 10);  // the solid background behind YY
  label->setEnabled(false);
  image = Paint();
  EXPECT_EQ(CountColour(image, QColor(255, 0, 0)), 0);
  EXPECT_GT(CountColour(image, ToQColor(clBtnShadow)), 10);
  EXPECT_GT(CountColour(image, ToQColor(clBtnHighlight)), 10);
}

// A disabled label draws its links without the link colour and records no link areas.
TEST_F(RichLabel, LinksAreForEnabledLabelsAndTakeTheHyperlinkColour) {
  label->SetHyperlinkColor(0x00FF00);
  label->SetCaption("<a href=\"x\">LINK</a>");
  QImage image = Paint();
  EXPECT_EQ(Areas().size(), 1u);
  EXPECT_GT(CountColour(image, QColor(0, 255, 0)), 10);
  label->setEnabled(false);
  image = Paint();
  EXPECT_TRUE(Areas().empty());
  EXPECT_EQ(CountColour(image, QColor(0, 255, 0)), 0);
}

// The five links cover a web address, an action found by name (source and href are matched
// regardless of case), an action found by index (1 picks the second one added), and an index and a
// name that match nothing.
TEST_F(RichLabel, ClicksRunTheLinkOnce) {
  TActionList actions;
  int go = 0, second = 0;
  QObject::connect(actions.Add("actGo"), &QAction::triggered, [&] { ++go; });
  QObject::connect(actions.Add("actSecond"), &QAction::triggered, [&] { ++second; });
  label->SetActions(&actions);
  label->SetProgramDirectory("/opt/rudoz/");
  label->SetCaption(
      "<a href=\"https://example.com/x\">web</a> <a source=\"ACTION\" href=\"ACTGO\">go</a> "
      "<a source=\"action_id\" href=\"1\">second</a> <a source=\"action_id\" href=\"5\">none</a> "
      "<a source=\"action\" href=\"missing\">missing</a>");
  Paint();
  ASSERT_EQ(Areas().size(), 5u);
  platform::JournalClear();
  // Loops over a copy of Links(), so the loop does not depend on that list staying unchanged while
  // the clicks run.
  for (const TLabelURLData& area : std::vector<TLabelURLData>(Links())) Click(area);
  EXPECT_EQ(go, 1);
  EXPECT_EQ(second, 1);
  // Only the web link reaches the shell open call. The working directory is the program directory
  // without its trailing slash, so "/opt/rudoz/" becomes "/opt/rudoz".
  EXPECT_EQ(platform::JournalEntries(),
            std::vector<std::string>{"ShellExecuteA open \"https://example.com/x\" \"\" \"/opt/rudoz\" 1"});
  platform::JournalClear();
}

// OnHyperLinkClick2 can suppress the default action by setting done. Once OnHyperLinkClick is set,
// it runs as well and the default stays off even with done false, so the journal keeps its single
// entry.
TEST_F(RichLabel, ClickEventsReplaceTheDefaultAction) {
  label->SetCaption("<a href=\"https://example.com/\">web</a>");
  Paint();
  ASSERT_EQ(Areas().size(), 1u);
  const TLabelURLData area = Links()[0];
  int first = 0, second = 0;
  bool setDone = true;
  label->Events.OnHyperLinkClick2 = [&](QObject* sender, const TLabelURLData& link, bool& done) {
    EXPECT_EQ(sender, label);
    EXPECT_EQ(link.Href, "https://example.com/");
    ++second;
    done = setDone;
  };
  platform::JournalClear();
  Click(area);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(platform::JournalEntries().empty());
  setDone = false;
  Click(area);
  EXPECT_EQ(platform::JournalEntries().size(), 1u);
  label->Events.OnHyperLinkClick = [&](QObject*, const TLabelURLData&) { ++first; };
  Click(area);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(platform::JournalEntries().size(), 1u);
  platform::JournalClear();
}

// Addresses with the RUDOZ: scheme go to the URL protocol's Start call instead of the shell. The
// workstation is given the class registration first, and then the protocol handler is registered.
TEST_F(RichLabel, RudozAddressesGoToTheProtocolHandler) {
  rudoz::testing::WorkstationBuilder builder;
  builder.Reg("[HKEY_CLASSES_ROOT\\CLSID\\{662E7FAE-5C17-491C-AD9D-98C1F66CC6A0}]\n");
  rudoz::testing::ScopedWorkstation ws(builder);
  standins::RegisterUrlProtocolStandIn();
  label->SetCaption("<a href=\"RUDOZ:support?code=5\">help</a>");
  Paint();
  platform::JournalClear();
  Click(Links().at(0));
  EXPECT_EQ(platform::JournalEntries(), std::vector<std::string>{"UrlProtocol.Start \"RUDOZ:support?code=5\""});
  platform::JournalClear();
}

// The cursor follows the link areas. After the caption loses its link and is painted again, a
// click where the link was finds nothing and makes no call.
TEST_F(RichLabel, ACursorOverLinksAndNoClickWhereALinkWasBefore) {
  label->SetCaption("<a href=\"https://example.com/\">web</a> plain");
  Paint();
  const QPoint onLink(1, 1), offLink(Width("web plain") - 2, 1);
  MouseMove(onLink);
  EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
  MouseMove(offLink);
  EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);
  label->SetCaption("plain text now");
  Paint();
  platform::JournalClear();
  QTest::mouseClick(label, Qt::LeftButton, {}, onLink);
  EXPECT_TRUE(platform::JournalEntries().empty());
}

// The form must be the active window before Alt+N can reach the label and move focus to its focus
// control.
TEST_F(RichLabel, AcceleratorFocusesTheFocusControl) {
  auto* edit = new QLineEdit(&form);
  edit->move(0, 50);
  label->SetCaption("&Name:");
  label->SetFocusControl(edit);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(label->Accelerator(), 'N');
  QTest::keyClick(&form, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(edit->hasFocus());
}

// Lines are joined with \r\n, so a trailing empty line leaves a trailing separator, and reading
// back drops that empty line. A single line gets no separator.
TEST_F(RichLabel, RichCaptionIsTheCaptionAsLines) {
  label->SetRichCaption({"one", "two", ""});
  EXPECT_EQ(label->Caption(), "one\r\ntwo\r\n");
  EXPECT_EQ(label->RichCaption(), (std::vector<std::string>{"one", "two"}));
  label->SetRichCaption({"single"});
  EXPECT_EQ(label->Caption(), "single");
}

// Without preserved white space, "\r\n\r\n" collapses to one blank, giving the single line "a b".
// Turning preservation back on lays the caption out again as three lines.
TEST_F(RichLabel, WithoutPreservedWhiteSpaceLineBreaksAreBlanks) {
  label->SetPreserveWhiteSpace(false);
  label->SetCaption("a\r\n\r\nb");
  EXPECT_EQ(label->height(), LineHeight());
  EXPECT_EQ(label->width(), Width("a b"));
  label->SetPreserveWhiteSpace(true);
  EXPECT_EQ(label->height(), 3 * LineHeight());
}
