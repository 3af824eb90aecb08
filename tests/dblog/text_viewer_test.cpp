/*
 * Drives the TfrmDBUtilsProblems viewer through ViewDatabaseLog, ShowFixInstructions and
 * ShowTextViewer. ShowAndRead arms OnNextModal before running the action, so the callback runs
 * once the action opens the modal viewer. The callback records the caption, both labels and the
 * text box, then presses Esc so the action can return. The remaining tests create the window
 * themselves to check its design, its Close button, its layout under resizing and its scroll bars.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "dblog/database_actions.h"
#include "dblog/frm_db_utils_problems.h"
#include "pause_recorder.h"
#include "support/modal.h"
#include "support/workstation_builder.h"
#include "ui/kit_settings.h"
#include "ui/kvpos_bit_btn.h"

namespace rudoz {
namespace {

using testing::OnNextModal;
using testing::ScopedWorkstation;
using testing::WorkstationBuilder;

// Records what the viewer showed: the window title, the upper and lower label texts and the text
// box contents.
struct Seen {
  QString caption, upper, lower, text;
  int result = -1;
};

// Shows the viewer through action and records what it showed, then closes it with Esc.
template <typename Action>
Seen ShowAndRead(Action action) {
  Seen seen;
  // The callback must be armed before action runs, because the action blocks inside the modal
  // window until the window is closed.
  OnNextModal([&seen](QWidget* w) {
    auto* viewer = qobject_cast<TfrmDBUtilsProblems*>(w);
    ASSERT_NE(viewer, nullptr);
    seen.caption = viewer->windowTitle();
    seen.upper = viewer->lblInfo->text();
    seen.lower = viewer->lblContact->text();
    seen.text = viewer->memProblems->toPlainText();
    // Esc closes the modal window, which lets the blocked action return.
    QTest::keyClick(viewer, Qt::Key_Escape);
  });
  action();
  return seen;
}

TEST(TextViewer, LogViewerShowsTheWholeLog) {
  std::string log;
  QStringList expected;
  for (int i = 0; i < 2000; ++i) {
    const std::string line = "I. 12/03 10:00:" + std::to_string(i) + " line \xE9";
    // The three break kinds take turns line by line, and each line ends in the byte 0xE9, which
    // must appear in the text box as é.
    log += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    expected << QString::fromUtf8("I. 12/03 10:00:") + QString::number(i) + QString::fromUtf8(" line é");
  }
  WorkstationBuilder b;
  b.File("C:\\Data\\Shop\\SvrMsgs20081203.log", log);
  ScopedWorkstation ws(b);
  const Seen seen = ShowAndRead([] { EXPECT_TRUE(ViewDatabaseLog("C:\\Data\\Shop\\SvrMsgs20081203.log")); });
  EXPECT_EQ(seen.caption, "View Log");
  EXPECT_EQ(seen.upper, "Server Log:");
  EXPECT_EQ(seen.lower, " ");
  // The text box joins the lines with LF, whatever break each line had in the file.
  EXPECT_EQ(seen.text, expected.join('\n'));
}

TEST(TextViewer, UnreadableLogShowsNothing) {
  WorkstationBuilder b;
  // The [Locks] entry keeps the log locked, so every read attempt fails.
  b.File("C:\\Data\\Shop\\SvrMsgs20081203.log", "x").Ini("[Locks]\nl=C:\\Data\\Shop\\SvrMsgs20081203.log");
  ScopedWorkstation ws(b);
  testing::PauseRecorder recorder;
  EXPECT_FALSE(ViewDatabaseLog(""));
  EXPECT_FALSE(ViewDatabaseLog("C:\\Data\\Shop\\SvrMsgs20081203.log"));
  // Only the locked path retries: the empty path adds no pauses, so all eleven pauses come from
  // the second call.
  EXPECT_EQ(recorder.pauses, std::vector<unsigned>(11, 100));
  // A log that cannot be read opens no window.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(TextViewer, FixInstructionsShowTitleCauseAndNumberedSteps) {
  // Row 0 of the translated error table is the lost transaction log entry.
  const TTranslatedErrorDefinition& def = TranslatedErrors()[0];
  const Seen seen = ShowAndRead([&] { ShowFixInstructions(def); });
  EXPECT_EQ(seen.caption, "Transaction log file lost.");
  EXPECT_EQ(seen.upper,
            "It can happen when computer loses power or turned off abnormally during some database operation(s).");
  EXPECT_EQ(seen.lower, " ");
  // The instruction steps are split at LF in the text box and must be numbered "1. " to "5. ".
  const QStringList steps = seen.text.split('\n');
  ASSERT_EQ(steps.size(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(steps[i].startsWith(QString::number(i + 1) + ". ")) << steps[i].toStdString();
}

TEST(TextViewer, NoDefinitionShowsNothing) {
  // A default definition opens no window.
  ShowFixInstructions(TTranslatedErrorDefinition{});
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(TextViewer, EmptyTextsKeepTheDesignTexts) {
  // Empty caption and label arguments keep the texts the window was designed with; only the lines
  // replace the text box contents.
  const Seen seen = ShowAndRead([] { ShowTextViewer({"a", "b"}, "", "", ""); });
  EXPECT_EQ(seen.caption, "Conversion Problems Found");
  EXPECT_EQ(seen.upper, "Conversion did not complete because of the following problem(s):");
  EXPECT_EQ(seen.lower, "Please try to convert from backup or contact Norvex technical support.");
  EXPECT_EQ(seen.text, "a\nb");
}

TEST(TextViewer, FormCreateStylesTheWindowAndEmptiesTheTextBox) {
  TfrmDBUtilsProblems viewer;
  EXPECT_EQ(viewer.font().family(), "Tahoma");
  EXPECT_EQ(viewer.font().pointSize(), 8);
  EXPECT_TRUE(viewer.memProblems->toPlainText().isEmpty());
  EXPECT_TRUE(viewer.memProblems->isReadOnly());
  // These sizes and geometries are the window's design values straight after construction.
  EXPECT_EQ(viewer.size(), QSize(514, 371));
  EXPECT_EQ(viewer.btnClose->Kind(), ui::TKVPOSBitBtnKind::bkClose);
  EXPECT_EQ(viewer.btnClose->text(), "&Close");
  EXPECT_EQ(viewer.btnClose->geometry(), QRect(431, 323, 75, 40));
  EXPECT_EQ(viewer.memProblems->geometry(), QRect(8, 24, 498, 291));
}

TEST(TextViewer, CloseButtonCancelsTheWindow) {
  TfrmDBUtilsProblems viewer;
  OnNextModal([&](QWidget*) { viewer.btnClose->click(); });
  // The Close button ends the modal window with mrCancel.
  EXPECT_EQ(viewer.exec(), ui::mrCancel);
}

TEST(TextViewer, ResizeKeepsControlsInPlace) {
  TfrmDBUtilsProblems viewer;
  viewer.show();
  // The sizes cover a larger window, the design size and the window's minimum size.
  for (QSize size : {QSize(700, 500), QSize(514, 371), viewer.minimumSize()}) {
    viewer.resize(size);
    const int w = viewer.width(), h = viewer.height();
    SCOPED_TRACE(w);
    const QRect btn = viewer.btnClose->geometry();
    // The button keeps an 8 pixel margin to the right and bottom edges.
    EXPECT_EQ(btn.right() + 1, w - 8);
    EXPECT_EQ(btn.bottom() + 1, h - 8);
    // The lower label stays level with the top of the button.
    EXPECT_EQ(viewer.lblContact->y(), btn.y());
    const QRect mem = viewer.memProblems->geometry();
    EXPECT_EQ(mem.right() + 1, w - 8);
    // The text box ends 8 pixels above the lower label and keeps a positive height even at the
    // minimum size.
    EXPECT_EQ(mem.bottom() + 1 + 8, viewer.lblContact->y());
    EXPECT_GT(mem.height(), 0);
    EXPECT_GE(btn.left(), 8);
    // The top left corner of each direct child must stay inside the window.
    for (QWidget* child : viewer.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      EXPECT_TRUE(viewer.rect().contains(child->geometry().topLeft())) << child->objectName().toStdString();
  }
}

// A log wider and longer than the window keeps both scroll bars, each with room for its
// arrows and its slider, down to the window's minimum size, also when the window system makes
// the window smaller than that (not every window manager keeps a window's minimum size).
TEST(TextViewer, KeepsBothScrollBarsAtItsMinimumSize) {
  TfrmDBUtilsProblems viewer;
  // 200 lines of 300 characters each overflow the text box in both directions.
  TStringList lines(200, std::string(300, 'x'));
  viewer.SetLines(lines);
  viewer.SetLowerLabel(" ");
  viewer.show();
  QCoreApplication::processEvents();
  for (QSize size : {QSize(514, 371), viewer.minimumSize(), QSize(100, 50)}) {
    // Resizing the native window passes over the widget's own resize call.
    viewer.windowHandle()->resize(size);  // as the window system would
    QCoreApplication::processEvents();
    SCOPED_TRACE(size.width());
    // The widget still never gets smaller than its minimum size, so 100 by 50 is enlarged to that
    // minimum.
    EXPECT_EQ(viewer.size(), size.expandedTo(viewer.minimumSize()));
    const QScrollBar* vertical = viewer.memProblems->verticalScrollBar();
    const QScrollBar* horizontal = viewer.memProblems->horizontalScrollBar();
    EXPECT_TRUE(vertical->isVisible());
    EXPECT_TRUE(horizontal->isVisible());
    // Room for both arrows and a slider of the style's minimum length.
    EXPECT_GE(vertical->height(), vertical->sizeHint().height());
    EXPECT_GE(horizontal->width(), horizontal->sizeHint().width());
  }
}

}  // namespace
}  // namespace rudoz
