// The message form as real widgets: its layout read from the controls and checked against the
// dialog-unit formulas computed here, its caption and keys, and the modal showing with its check
// box, sounds and help requests.
#include "messages/message_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/journal.h"
#include "platform/platform.h"
#include "support/modal.h"
#include "support/workstation_builder.h"
#include "ui/fixed_check_box.h"
#include "ui/qt_text.h"
#include "ui/res_bitmap.h"
#include "ui/rich_label.h"

namespace rudoz::messages {
namespace {

// The dialog units of the system's message font (Tahoma 8 unless the workstation says).
struct Units {
  // W is the average character width and H the line height, both in pixels.
  int W, H;
  explicit Units(const QFont& font) {
    const QFontMetrics fm(font);
    // The average over the 52 letters is truncated; for example, a total advance of 260 px gives W
    // = 5.
    W = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    H = fm.height();
  }
  // Dialog units are converted with rounding to the nearest pixel: horizontal units are quarters
  // of W, vertical units are eighths of H. With W = 5, h(46) = (230 + 2) / 4 = 58; with H = 13,
  // v(12) = (156 + 4) / 8 = 20.
  int h(int n) const { return (n * W + 2) / 4; }
  int v(int n) const { return (n * H + 4) / 8; }
};

// The defaults match the font the form uses when the workstation sets no message font.
QFont MessageFont(const char* face = "Tahoma", int points = 8) {
  QFont f(QString::fromLatin1(face));
  f.setPointSize(points);
  return f;
}

// The baseline dialog has one OK button, two paragraphs that each have a heading and a text, no
// help (-1) and no code. Each case edits its own copy.
TKVMessageDlgInfo Info() {
  TKVMessageDlgInfo info;
  info.Caption = "Point of Sale Message";
  info.IconId = IDI_EXCLAMATION;
  info.HelpContext = -1;
  info.Left = info.Top = -1;
  info.Code = -1;
  info.Paragraph1 = {"Problem", "The connection could not be established."};
  info.Paragraph2 = {"Solution", "Check the network."};
  info.ButtonCount = 1;
  info.Buttons[0] = {mrOk, kGlyphStandard, ""};
  return info;
}

std::vector<ui::TKVPOSRichLabel*> Labels(QWidget* form) {
  // Only direct children are searched. Sorting by y puts the labels in the top-to-bottom order
  // that ExpectLayout walks.
  auto labels = form->findChildren<ui::TKVPOSRichLabel*>(Qt::FindDirectChildrenOnly);
  std::sort(labels.begin(), labels.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  return {labels.begin(), labels.end()};
}

std::vector<TKVMessageBitBtn*> Buttons(QWidget* form) {
  // Buttons are sorted left to right, which matches spec order, with any Help button last.
  auto buttons = form->findChildren<TKVMessageBitBtn*>();
  std::sort(buttons.begin(), buttons.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  return {buttons.begin(), buttons.end()};
}

class MessageForm : public ::testing::Test {
 protected:
  // The journal is cleared so each test sees only its own beeps and help requests.
  MessageForm() : ws_(builder_) { platform::JournalClear(); }
  // builder_ is declared before ws_, so it is constructed first; members initialize in declaration
  // order.
  rudoz::testing::WorkstationBuilder builder_;
  rudoz::testing::ScopedWorkstation ws_;
};

// The whole layout of a form, recomputed from the form's layout rules with the label heights and
// check box height read from the widgets.
void ExpectLayout(const TKVMessageDlgInfo& info, TKVMessageForm& form, const Units& u) {
  const std::vector<ui::TKVPOSRichLabel*> labels = Labels(&form);
  // The client width starts at 312 px and only grows.
  int clientWidth = 312;
  // This is the minimum height: top margin, a 20-unit body, a gap, the 24-unit button row and 8
  // units. With H = 13 that is 20 + 33 + 20 + 39 + 13 = 125.
  int clientHeight = u.v(12) + u.v(20) + u.v(12) + u.v(24) + u.v(8);
  int y = u.v(12);
  std::size_t next = 0;
  // Each label must sit at h(46) and at the running y. y then advances by the label's height plus
  // the gap, and the width grows to fit the label plus an h(16) right margin.
  auto label = [&](int gapAfter) {
    EXPECT_LT(next, labels.size());
    // With too few labels, a failure is recorded and the lambda returns instead of indexing out of
    // range.
    if (next >= labels.size()) return;
    ui::TKVPOSRichLabel* l = labels[next++];
    EXPECT_EQ(l->x(), u.h(46));
    EXPECT_EQ(l->y(), y);
    EXPECT_FALSE(l->WordWrap());
    EXPECT_FALSE(l->ShowAccelChar());
    clientWidth = std::max(clientWidth, l->x() + l->width() + u.h(16));
    y += gapAfter + l->height();
  };
  for (const TKVMessageDlgParagraph* p : {&info.Paragraph1, &info.Paragraph2}) {
    // A heading is followed by a v(3) gap and a text by a v(6) gap. An empty heading or text gets
    // no label.
    if (!p->Heading.empty()) label(u.v(3));
    if (!p->Text.empty()) label(u.v(6));
  }
  if (info.ShowKBLink) {
    // The support link gets an extra v(3) above it.
    y += u.v(3);
    label(u.v(6));
  }
  EXPECT_EQ(next, labels.size());
  auto* box = form.findChild<ui::TFixedCheckBox*>();
  // The check box found among the children must be the one the form exposes, and both are null
  // when there is none.
  EXPECT_EQ(box, form.FDontShowCheckBox);
  // A box appears only when it has text and is not already ticked, so a preset tick hides it.
  if (!info.CheckBoxText.empty() && !info.CheckBoxChecked) {
    EXPECT_NE(box, nullptr);
    if (box) {
      y += u.v(3);
      // Expected width is the text advance in the message font plus 24 px.
      const int width = QFontMetrics(MessageFont()).horizontalAdvance(ToQString(info.CheckBoxText)) + 24;
      EXPECT_EQ(box->width(), width);
      // The box is centred but never closer than h(16) to the left edge; for example, client 312
      // and width 200 give x = 56.
      EXPECT_EQ(box->x(), std::max((clientWidth - width) / 2, u.h(16)));
      EXPECT_EQ(box->y(), y);
      clientWidth = std::max(clientWidth, box->x() + width + u.h(16));
      y += box->height() + u.v(3);
    }
  } else {
    EXPECT_EQ(box, nullptr);
  }
  // The height grows only when the content plus the bottom margin and button row goes past the
  // minimum.
  clientHeight = std::max(clientHeight, y + u.v(12) + u.v(24) + u.v(12));

  std::vector<TKVMessageDlgButton> specs(info.Buttons.begin(), info.Buttons.begin() + info.ButtonCount);
  // Any HelpContext of 0 or more adds a Help button after the info's buttons, so 0 is a valid
  // context.
  if (info.HelpContext >= 0) specs.push_back({mrNone, kGlyphStandard, "&Help"});
  QFont bold = MessageFont();
  bold.setBold(true);
  std::vector<int> widths;
  int sum = 0;
  for (const TKVMessageDlgButton& b : specs) {
    // A button has a glyph if it uses the shield, a positive bitmap id, or the standard glyph of a
    // modal result that has one. A glyph adds 24 px.
    const bool glyph =
        b.Glyph == kGlyphShield || b.Glyph > 0 || (b.Glyph == kGlyphStandard && ButtonGlyphId(b.ModalResult));
    const int text = b.Caption.empty() ? 0 : QFontMetrics(bold).horizontalAdvance(ToQString(b.Caption));
    // Width is the bold caption plus any glyph plus h(6) on each side, at least h(64). With W = 5,
    // a 30 px caption with a glyph gives 30 + 24 + 16 = 70, which rises to 80.
    widths.push_back(std::max(text + (glyph ? 24 : 0) + 2 * u.h(6), u.h(64)));
    sum += widths.back();
  }
  const int n = static_cast<int>(specs.size());
  // Leftover width is shared among the gaps and clamped to [h(5), h(16)]. With W = 5, two 80 px
  // buttons in 312 px give (312 - 160 - 40) / 1 = 112, which is clamped to 20.
  const int gap = std::clamp(n > 1 ? (clientWidth - sum - 2 * u.h(16)) / (n - 1) : clientWidth - sum - 2 * u.h(16),
                             u.h(5), u.h(16));
  // The row includes h(16) margins on both sides; a wider row widens the form.
  const int row = 2 * u.h(16) + sum + (n - 1) * gap;
  clientWidth = std::max(clientWidth, row);
  EXPECT_EQ(form.width(), clientWidth);
  EXPECT_EQ(form.height(), clientHeight);

  const std::vector<TKVMessageBitBtn*> buttons = Buttons(&form);
  ASSERT_EQ(static_cast<int>(buttons.size()), n);
  // The row is centred; with a 220 px row in 312 px, x = (312 - 180) / 2 = 66.
  int x = (clientWidth - (row - 2 * u.h(16))) / 2;
  for (int i = 0; i < n; ++i) {
    const TKVMessageDlgButton& b = specs[static_cast<std::size_t>(i)];
    TKVMessageBitBtn* button = buttons[static_cast<std::size_t>(i)];
    // Buttons are named Button0, Button1 and so on in spec order; the tests below find them by
    // these names.
    EXPECT_EQ(button->objectName(), QStringLiteral("Button%1").arg(i));
    // Every button sits v(12) above the bottom edge and is v(24) high.
    EXPECT_EQ(button->geometry(),
              QRect(x, clientHeight - u.v(12) - u.v(24), widths[static_cast<std::size_t>(i)], u.v(24)))
        << i;
    EXPECT_EQ(button->ModalResult(), b.ModalResult);
    // An empty caption takes the standard caption for the modal result.
    EXPECT_EQ(FromQString(button->Caption()), b.Caption.empty() ? StandardCaption(b.ModalResult) : b.Caption);
    x += widths[static_cast<std::size_t>(i)] + gap;
  }
  auto* icon = form.findChild<QLabel*>(QStringLiteral("IconImage"));
  ASSERT_NE(icon, nullptr);
  // The icon sits at h(8), v(12), level with the first label.
  EXPECT_EQ(icon->pos(), QPoint(u.h(8), u.v(12)));
}

struct LayoutCase {
  const char* name;
  std::function<void(TKVMessageDlgInfo&)> change;
};

class MessageFormLayouts : public MessageForm, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MessageFormLayouts, FollowTheDialogUnitFormulas) {
  TKVMessageDlgInfo info = Info();
  GetParam().change(info);
  // The form is built without being shown, and the caller owns it.
  std::unique_ptr<TKVMessageForm> form(CreateMessageForm(info));
  ExpectLayout(info, *form, Units(MessageFont()));
  EXPECT_EQ(form->font().family(), QStringLiteral("Tahoma"));  // the kit's form look at the end
  EXPECT_EQ(form->font().pointSize(), 8);
}

// The cases cover several edits. five_custom mixes a long caption, glyph 0 (no glyph) and a
// numbered bitmap. help adds a Help button. A 120-character heading forces the width past 312.
// info_only leaves a single label. A preset tick shows no box.
INSTANTIATE_TEST_SUITE_P(
    Forms, MessageFormLayouts,
    ::testing::Values(
        LayoutCase{"one_ok", [](TKVMessageDlgInfo&) {}},
        LayoutCase{"yes_no",
                   [](TKVMessageDlgInfo& i) {
                     i.ButtonCount = 2;
                     i.Buttons[0] = {mrYes, kGlyphStandard, ""};
                     i.Buttons[1] = {mrNo, kGlyphStandard, ""};
                   }},
        LayoutCase{"five_custom",
                   [](TKVMessageDlgInfo& i) {
                     i.ButtonCount = 5;
                     i.Buttons = {TKVMessageDlgButton{mrYes, kGlyphStandard, "Yes, and keep the data"},
                                  {mrNo, 0, "No"},
                                  {mrAll, kGlyphStandard, ""},
                                  {mrRetry, 30112, ""},
                                  {mrCancel, kGlyphStandard, "Stop"}};
                   }},
        LayoutCase{"help", [](TKVMessageDlgInfo& i) { i.HelpContext = 0; }},
        LayoutCase{"long_heading", [](TKVMessageDlgInfo& i) { i.Paragraph1.Heading = std::string(120, 'W'); }},
        LayoutCase{"info_only",
                   [](TKVMessageDlgInfo& i) {
                     i.Paragraph1.Heading.clear();
                     // An empty second paragraph produces no labels at all.
                     i.Paragraph2 = {};
                   }},
        LayoutCase{"check_box", [](TKVMessageDlgInfo& i) { i.CheckBoxText = "Don't show this message again"; }},
        LayoutCase{"check_box_preset",
                   [](TKVMessageDlgInfo& i) {
                     i.CheckBoxText = "Don't show this message again";
                     i.CheckBoxChecked = true;
                   }},
        LayoutCase{"support_link",
                   [](TKVMessageDlgInfo& i) {
                     i.ShowKBLink = true;
                     // The support link is shown with a code.
                     i.Code = 160000;
                   }},
        LayoutCase{"markup_lines", [](TKVMessageDlgInfo& i) { i.Paragraph2.Text = "First line\rsecond <b>line</b>"; }}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST_F(MessageForm, TheLayoutFollowsTheSystemsMessageFont) {
  rudoz::testing::WorkstationBuilder b;
  // This local workstation's 11-point message font replaces the fixture's for as long as ws lives.
  b.Ini("[System]\nMessageFont=Tahoma,11\n");
  rudoz::testing::ScopedWorkstation ws(b);
  const TKVMessageDlgInfo info = Info();
  std::unique_ptr<TKVMessageForm> form(CreateMessageForm(info));
  const Units big(MessageFont("Tahoma", 11));
  // This confirms the larger font gives larger units, so the checks below tell the two fonts
  // apart.
  EXPECT_GT(big.H, Units(MessageFont()).H);
  auto buttons = Buttons(form.get());
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->height(), big.v(24));
  EXPECT_EQ(Labels(form.get())[0]->x(), big.h(46));
}

TEST_F(MessageForm, DefaultAndCancelButtonsFollowTheResults) {
  struct Case {
    std::vector<int> results;
    int defaultResult;
    int expectedDefault;  // modal result of the default button, 0: none
    int expectedCancel;   // modal result of the cancel button, 0: none
  };
  // A sole OK button is both default and cancel. Yes/No defaults to Yes and has no cancel button,
  // while an added Cancel becomes the cancel button. Abort/Retry defaults to Retry. DefaultResult
  // mrNo overrides the choice. Abort/Ignore has neither.
  for (const Case& c : {Case{{mrOk}, 0, mrOk, mrOk}, Case{{mrYes, mrNo}, 0, mrYes, 0},
                        Case{{mrYes, mrNo, mrCancel}, 0, mrYes, mrCancel}, Case{{mrAbort, mrRetry}, 0, mrRetry, 0},
                        Case{{mrYes, mrNo}, mrNo, mrNo, 0}, Case{{mrAbort, mrIgnore}, 0, 0, 0}}) {
    TKVMessageDlgInfo info = Info();
    info.ButtonCount = static_cast<int>(c.results.size());
    for (std::size_t i = 0; i < c.results.size(); ++i) info.Buttons[i] = {c.results[i], kGlyphStandard, ""};
    info.DefaultResult = c.defaultResult;
    std::unique_ptr<TKVMessageForm> form(CreateMessageForm(info));
    // A value stays 0 when no button carries the flag.
    int def = 0, cancel = 0;
    for (TKVMessageBitBtn* b : Buttons(form.get())) {
      if (b->Default()) def = b->ModalResult();
      if (b->Cancel()) cancel = b->ModalResult();
    }
    EXPECT_EQ(def, c.expectedDefault);
    EXPECT_EQ(cancel, c.expectedCancel);
  }
}

TEST_F(MessageForm, ButtonsCarryTheirGlyphs) {
  TKVMessageDlgInfo info = Info();
  info.ButtonCount = 4;
  info.Buttons[0] = {mrOk, kGlyphStandard, ""};
  info.Buttons[1] = {mrAll, kGlyphStandard, ""};
  info.Buttons[2] = {mrNo, 30109, ""};
  info.Buttons[3] = {mrCancel, 0, ""};
  std::unique_ptr<TKVMessageForm> form(CreateMessageForm(info));
  auto buttons = Buttons(form.get());
  ASSERT_EQ(buttons.size(), 4u);
  // The standard OK glyph is 48×24 holding two frames.
  EXPECT_EQ(buttons[0]->Glyph().size(), QSize(48, 24));
  EXPECT_EQ(buttons[0]->NumGlyphs(), 2);
  EXPECT_TRUE(buttons[1]->Glyph().isNull());  // no standard glyph for All
  // Glyphs are compared as images, pixel by pixel, against the numbered bitmap.
  EXPECT_EQ(buttons[2]->Glyph().toImage(), LoadResourceBitmap(30109).toImage());
  // Glyph 0 means no glyph, even for Cancel, which has a standard one.
  EXPECT_TRUE(buttons[3]->Glyph().isNull());
}

TEST_F(MessageForm, TheCodeJoinsTheCaptionOnceAndOnTheShortcut) {
  TKVMessageDlgInfo info = Info();
  info.Code = 160000;
  info.ShowCode = false;
  // The callback drives the dialog that ShowMessageDlgInfo opens next, and it must close the
  // dialog so the call returns.
  rudoz::testing::OnNextModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Point of Sale Message"));
    // With ShowCode off, Ctrl+Shift+Alt+F12 appends ": 160000" to the title.
    QTest::keyClick(w, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Point of Sale Message: 160000"));
    // A second press leaves the title as it is, so the code is appended only once.
    QTest::keyClick(w, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Point of Sale Message: 160000"));
    w->findChild<TKVMessageBitBtn*>(QStringLiteral("Button0"))->click();
  });
  EXPECT_EQ(ShowMessageDlgInfo(info), mrOk);

  info.ShowCode = true;
  rudoz::testing::OnNextModal([](QWidget* w) {
    // With ShowCode on, the code is in the title from the start and the shortcut adds nothing.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Point of Sale Message: 160000"));
    QTest::keyClick(w, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Point of Sale Message: 160000"));
    w->close();
  });
  EXPECT_EQ(ShowMessageDlgInfo(info), mrCancel);  // closing the window
}

TEST_F(MessageForm, TheTickedBoxIsReportedWithTheAnswer) {
  TKVMessageDlgInfo info = Info();
  info.CheckBoxText = "Don't show this message again";
  info.ButtonCount = 2;
  info.Buttons[0] = {mrYes, kGlyphStandard, ""};
  info.Buttons[1] = {mrNo, kGlyphStandard, ""};
  rudoz::testing::OnNextModal([](QWidget* w) {
    auto* form = static_cast<TKVMessageForm*>(w);
    ASSERT_NE(form->FDontShowCheckBox, nullptr);
    form->FDontShowCheckBox->SetChecked(true);
    QTest::keyClick(w, Qt::Key_Escape);  // no cancel button: Esc does not close the form
    EXPECT_TRUE(w->isVisible());
    w->findChild<TKVMessageBitBtn*>(QStringLiteral("Button1"))->click();
  });
  EXPECT_EQ(ShowMessageDlgInfo(info), mrNo);
  // The tick is written back into the caller's info along with the answer.
  EXPECT_TRUE(info.CheckBoxChecked);
  // The exclamation icon plays exactly one beep, MessageBeep 48.
  EXPECT_EQ(platform::JournalEntries(), std::vector<std::string>{"MessageBeep 48"});
}

TEST_F(MessageForm, SoundsFollowTheIcon) {
  struct Case {
    int icon;
    std::vector<std::string> journal;
  };
  // Each icon has its own beep, and icon 0 plays none.
  for (const Case& c : {Case{IDI_ASTERISK, {"MessageBeep 64"}}, Case{IDI_HAND, {"MessageBeep 16"}},
                        Case{IDI_QUESTION, {"MessageBeep 32"}}, Case{0, {}}}) {
    // The journal is cleared for each case so entries do not accumulate.
    platform::JournalClear();
    TKVMessageDlgInfo info = Info();
    info.IconId = c.icon;
    rudoz::testing::OnNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });  // OK is the cancel button
    EXPECT_EQ(ShowMessageDlgInfo(info), mrOk);
    EXPECT_EQ(platform::JournalEntries(), c.journal);
  }
}

TEST_F(MessageForm, HelpButtonAndF1AskForTheHelpContext) {
  TKVMessageDlgInfo info = Info();
  info.HelpContext = 0;
  // Icon 0 keeps beeps out of the journal, so it holds only help requests.
  info.IconId = 0;
  rudoz::testing::OnNextModal([](QWidget* w) {
    auto* help = w->findChild<TKVMessageBitBtn*>(QStringLiteral("Button1"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->Caption(), QStringLiteral("&Help"));
    EXPECT_EQ(help->Glyph().toImage(), LoadResourceBitmap(30104).toImage());
    help->click();
    EXPECT_TRUE(w->isVisible());  // Help does not close the form
    // F1 asks for the same context, which gives two identical journal entries.
    QTest::keyClick(w, Qt::Key_F1);
    w->findChild<TKVMessageBitBtn*>(QStringLiteral("Button0"))->click();
  });
  EXPECT_EQ(ShowMessageDlgInfo(info), mrOk);
  EXPECT_EQ(platform::JournalEntries(), (std::vector<std::string>{"WinHelp HELP_CONTEXT 0", "WinHelp HELP_CONTEXT 0"}));

  platform::JournalClear();
  // A HelpContext of -1 means there is no Help button and F1 does nothing.
  info.HelpContext = -1;
  rudoz::testing::OnNextModal([](QWidget* w) {
    EXPECT_EQ(w->findChild<TKVMessageBitBtn*>(QStringLiteral("Button1")), nullptr);
    QTest::keyClick(w, Qt::Key_F1);
    w->findChild<TKVMessageBitBtn*>(QStringLiteral("Button0"))->click();
  });
  ShowMessageDlgInfo(info);
  EXPECT_TRUE(platform::JournalEntries().empty());
}

TEST_F(MessageForm, TheSupportLinkIsALinkOnlyWithAnInternetConnection) {
  for (const bool internet : {true, false}) {
    rudoz::testing::WorkstationBuilder b;
    // Each pass builds its own workstation with the Internet flag on or off.
    b.Ini(internet ? "[Network]\nInternet=1\n" : "[Network]\nInternet=0\n");
    rudoz::testing::ScopedWorkstation ws(b);
    TKVMessageDlgInfo info = Info();
    info.ShowKBLink = true;
    info.Code = 160000;
    std::unique_ptr<TKVMessageForm> form(CreateMessageForm(info));
    // The support link is the last, lowest label.
    const std::string link = Labels(form.get()).back()->Caption();
    if (internet) {
      EXPECT_EQ(link.rfind("<a href=\"http://support.norvex.example/support/FindError.aspx?code=160000&version=18"
                           "&release=r1&product=rudoz&subproduct=\">",
                           0),
                0u)
          << link;
    } else {
      // Without internet there is no anchor, only text that asks the user to search on the code.
      EXPECT_NE(link.find("search on error number <b>160000</b>."), std::string::npos) << link;
    }
  }
}

}  // namespace
}  // namespace rudoz::messages
