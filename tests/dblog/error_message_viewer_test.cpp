/*
 * Tests TErrorMessageViewer, a dialog that lists error titles from a definitions table and shows
 * the selected entry's cause in a label and its steps in a text edit. SetDefinitions takes the
 * table and the last index to show: 3 and 99 both give four rows, 1 gives two, and -1 gives none.
 * Titles are sorted, and each row keeps its definition index, which the click handler uses to fill
 * the label and text. Resizing keeps controls anchored to the right and bottom and never goes
 * below 532 by 399.
 */
#include "dblog/error_message_viewer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "support/modal.h"
#include "ui/bevel.h"

namespace rudoz {
namespace {

// Collects each row's text in list order.
QStringList Titles(const QListWidget& list) {
  QStringList out;
  for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
  return out;
}

class ErrorMessageViewerTest : public ::testing::Test {
 protected:
  // Shown so that item rectangles and mouse clicks act on a laid-out window.
  void SetUp() override {
    viewer_.SetDefinitions(TranslatedErrors(), 3);
    viewer_.show();
  }
  void ClickTitle(const QString& title) {
    QListWidget* list = viewer_.lbxErrorMessages;
    // Exactly one row must carry the title, so the click cannot hit the wrong row.
    const auto items = list->findItems(title, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    // The click goes to the viewport at the row's centre, because a list widget takes mouse events
    // through its viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
  }
  TErrorMessageViewer viewer_;
};

TEST_F(ErrorMessageViewerTest, ListsTheTitlesSortedAndSelectsTheFirst) {
  EXPECT_EQ(viewer_.windowTitle(), "Error Messages Info");
  EXPECT_EQ(Titles(*viewer_.lbxErrorMessages),
            (QStringList{"Database file already in use", "TCP/IP link failed to initialize",
                         "Transaction log file damaged.", "Transaction log file lost."}));
  // The first sorted row is selected at start, and its cause comes from definition 1, not 0.
  EXPECT_EQ(viewer_.lbxErrorMessages->currentRow(), 0);
  EXPECT_EQ(viewer_.lblCauseDescription->text().toStdString(), TranslatedErrors()[1].Cause);
  EXPECT_EQ(viewer_.memInstructions->toPlainText().split('\n').size(), 5);
  // Each item carries the index of its definition.
  EXPECT_EQ(viewer_.lbxErrorMessages->item(3)->data(Qt::UserRole).toInt(), 0);
}

TEST_F(ErrorMessageViewerTest, ItemsAreThirteenPixelsApart) {
  QListWidget* list = viewer_.lbxErrorMessages;
  // Row i starts at 13 * i, so row 3 starts at 39.
  for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->visualItemRect(list->item(i)).top(), 13 * i) << i;
}

TEST_F(ErrorMessageViewerTest, ClickingATitleShowsItsSteps) {
  ClickTitle("TCP/IP link failed to initialize");
  EXPECT_EQ(viewer_.lblCauseDescription->text(),
            "Required TCP/IP ports are in use by another services, or firewall blocked ports.");
  const QStringList steps = viewer_.memInstructions->toPlainText().split('\n');
  // This title's steps are seven numbered lines, and the last starts with "7.".
  ASSERT_EQ(steps.size(), 7);
  EXPECT_TRUE(steps[6].startsWith("7. Use 'Verify Again' button"));
}

// The steps text can be typed into, but selecting a title rewrites it, so typed text is not kept.
TEST_F(ErrorMessageViewerTest, TypedTextIsLostWhenAnotherTitleIsSelected) {
  viewer_.memInstructions->setFocus();
  QTest::keyClicks(viewer_.memInstructions, "typed");
  EXPECT_TRUE(viewer_.memInstructions->toPlainText().contains("typed"));
  ClickTitle("Transaction log file damaged.");
  EXPECT_FALSE(viewer_.memInstructions->toPlainText().contains("typed"));
  EXPECT_EQ(viewer_.memInstructions->toPlainText().split('\n').size(), 6);
}

TEST_F(ErrorMessageViewerTest, ResizeKeepsControlsInsideAndWidensTheCause) {
  viewer_.resize(800, 600);
  // Controls to the right start at x 184 with an 8-pixel margin on the right, so at 800 wide the
  // cause is 608 wide.
  EXPECT_EQ(viewer_.lblCauseDescription->width(), 800 - 184 - 8);
  EXPECT_EQ(viewer_.bvl->width(), 800 - 184 - 8);
  viewer_.resize(100, 100);  // held at the minimum
  const int w = viewer_.width(), h = viewer_.height();
  EXPECT_EQ(QSize(w, h), QSize(532, 399));
  const QRect btn = viewer_.btnClose->geometry();
  // At 532 by 399 the button sits at (449, 366): 8 pixels from the right and 33 from the bottom.
  EXPECT_EQ(btn, QRect(w - 75 - 8, h - 33, 75, 25));
  EXPECT_EQ(viewer_.lbxErrorMessages->geometry().bottom() + 1, h - 41);
  // The steps text fills from x 184 and y 64 to 41 pixels above the bottom: 340 by 294 at the
  // minimum size.
  EXPECT_EQ(viewer_.memInstructions->geometry(), QRect(184, 64, w - 184 - 8, h - 64 - 41));
  EXPECT_EQ(viewer_.lblCauseDescription->width(), w - 184 - 8);
  for (QWidget* child : viewer_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_TRUE(viewer_.rect().contains(child->geometry())) << child->objectName().toStdString();
  // Also when the window system makes the window smaller than its minimum.
  viewer_.windowHandle()->resize(200, 100);
  // Lets the resize event from the window handle reach the widget before checking.
  QCoreApplication::processEvents();
  EXPECT_EQ(viewer_.size(), QSize(532, 399));
  EXPECT_EQ(viewer_.btnClose->geometry(), btn);
}

// Hidden first because exec shows the dialog again as a modal. Escape is ignored and Return
// accepts, so exec returns 1.
TEST_F(ErrorMessageViewerTest, CloseGivesOkAndEscDoesNotClose) {
  viewer_.hide();
  testing::OnNextModal([this](QWidget*) {
    QTest::keyClick(&viewer_, Qt::Key_Escape);
    EXPECT_TRUE(viewer_.isVisible());
    QTest::keyClick(&viewer_, Qt::Key_Return);
  });
  EXPECT_EQ(viewer_.exec(), 1);
}

TEST(ErrorMessageViewer, FewerRowsAndOutOfRangeIndexes) {
  TErrorMessageViewer viewer;
  viewer.SetDefinitions(TranslatedErrors(), 1);
  EXPECT_EQ(Titles(*viewer.lbxErrorMessages),
            (QStringList{"Database file already in use", "Transaction log file lost."}));
  viewer.SetDefinitions(TranslatedErrors(), 99);
  EXPECT_EQ(viewer.lbxErrorMessages->count(), 4);
  viewer.SetDefinitions(TranslatedErrors(), -1);
  EXPECT_EQ(viewer.lbxErrorMessages->count(), 0);
  // Called after -1 left the list empty, to show that clicking with no selection does not fail.
  viewer.lbxErrorMessagesClick();  // nothing selected: nothing happens
}

TEST(ErrorMessageViewer, ShowErrorMessageViewerListsAllFour) {
  int count = -1;
  // ShowErrorMessageViewer blocks in the modal, so the count is read in the callback, and Close
  // ends the wait.
  testing::OnNextModal([&](QWidget* w) {
    auto* viewer = qobject_cast<TErrorMessageViewer*>(w);
    ASSERT_NE(viewer, nullptr);
    count = viewer->lbxErrorMessages->count();
    viewer->btnClose->click();
  });
  ShowErrorMessageViewer();
  EXPECT_EQ(count, 4);
}

}  // namespace
}  // namespace rudoz
