// The test-connect dialog driven through its widgets, against a running engine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "connect/connect_fixture.h"
#include "connect/enter_company_name.h"
#include "support/modal.h"
#include "ui/kvpos_bit_btn.h"
#include "ui/qt_text.h"

namespace rudoz::connect {
namespace {

using rudoz::testing::ConnectWorkstation;
using rudoz::testing::kShopDb;
using rudoz::testing::kShopServer;
using rudoz::testing::OnNextModal;

// One message box raised by the dialog: whether it is an error box, and its text. It serves both
// as an expected value and as a captured one.
struct Box {
  bool error;
  std::string text;
};

// Replaces the edit's contents by selecting all, deleting, then typing each character, so the
// edit's length limit applies as it would for a user.
void Type(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

TEST(TestConnectDialog, LaidOutAndFilledAsTheToolShowsIt) {
  ConnectWorkstation ws;
  // The callback runs once the next modal opens, while ShowTestConnectDialog below is blocked in
  // it. A failing ASSERT there leaves only the lambda.
  OnNextModal([](QWidget* modal) {
    auto* d = qobject_cast<TfrmEnterCompanyName*>(modal);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Enter Company Name");
    EXPECT_EQ(d->size(), QSize(424, 175));
    EXPECT_EQ(d->lblProblem->text(), "Please enter the computer name of Server Workstation and company name.");
    EXPECT_EQ(d->ebxCompanyData->text(), "Shop");
    EXPECT_EQ(d->ebxComputerName->text(), "SERVER1");
    EXPECT_EQ(d->ebxCompanyData->maxLength(), 20);
    EXPECT_EQ(d->ebxComputerName->maxLength(), 40);
    EXPECT_EQ(d->ebxCompanyData->geometry(), QRect(216, 64, 201, 21));
    EXPECT_EQ(d->btnOK->geometry(), QRect(263, 128, 75, 40));
    EXPECT_TRUE(d->chbxMemoryLink->isVisible());
    EXPECT_FALSE(d->chbxMemoryLink->isChecked());
    EXPECT_TRUE(d->ebxTimeOut->isVisible());
    EXPECT_TRUE(d->lblTimeOut->isVisible());
    EXPECT_FALSE(d->btnHelp->isVisible());
    EXPECT_EQ(d->ebxTimeOut->value(), 5);
    EXPECT_EQ(d->lblTimeOut->buddy(), d->ebxTimeOut);
    // The time-out goes no lower than 5.
    d->ebxTimeOut->setFocus();
    // Both a key step and setValue are tried, because each reaches the spin box's minimum by a
    // different path.
    QTest::keyClick(d->ebxTimeOut, Qt::Key_Down);
    EXPECT_EQ(d->ebxTimeOut->value(), 5);
    d->ebxTimeOut->setValue(3);
    EXPECT_EQ(d->ebxTimeOut->value(), 5);
    // Escape cancels, so ShowTestConnectDialog returns false and must raise no box, which
    // ADD_FAILURE checks.
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(ShowTestConnectDialog("Shop", [](bool, const std::string&) { ADD_FAILURE() << "a box on Cancel"; }));
}

TEST(TestConnectDialog, OnlyASuccessfulConnectionClosesIt) {
  ConnectWorkstation ws;
  // The test stops unless SpawnEngine returns a positive value, because the last attempt needs a
  // running engine to connect.
  ASSERT_GT(ws.db().SpawnEngine({"-n", kShopServer, kShopDb}), 0);
  struct Attempt {
    const char* company;
    const char* computer;
    bool memoryLink;
    Box box;
  };
  // The expected texts are only prefixes, since the comparison below checks how each box text
  // starts.
  const Attempt attempts[] = {
      {"   ", "", false, {true, "Please enter Company data name"}},  // the computer is not looked at
      {"Shop", "  ", false, {true, "Please enter computer name"}},
      {"Outlet",
       "SERVER1",
       false,
       {true, "Could not connect to database. Error: Error -100: Database server not found"}},
      {"Shop", "SERVER1", true, {false, "Connection to database established sucessfully!"}},
  };
  std::vector<Box> boxes;
  std::vector<bool> openAfter;
  TfrmEnterCompanyName* dialog = nullptr;
  OnNextModal([&](QWidget* modal) {
    dialog = qobject_cast<TfrmEnterCompanyName*>(modal);
    ASSERT_NE(dialog, nullptr);
    for (const Attempt& a : attempts) {
      // Both fields are retyped every time, because the previous attempt's text stays in the open
      // dialog.
      Type(dialog->ebxCompanyData, a.company);
      Type(dialog->ebxComputerName, a.computer);
      if (dialog->chbxMemoryLink->isChecked() != a.memoryLink)
        QTest::mouseClick(dialog->chbxMemoryLink, Qt::LeftButton, {}, QPoint(4, 8));
      QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
      openAfter.push_back(dialog->isVisible());
      // The loop stops once the dialog has closed, since its widgets can no longer be driven.
      if (!dialog->isVisible()) break;
    }
  });
  EXPECT_TRUE(ShowTestConnectDialog("Shop", [&](bool error, const std::string& text) {
    boxes.push_back({error, text});
  }));
  // Equal counts mean every attempt ran and raised a box; the loop ends early only if the dialog
  // closes.
  ASSERT_EQ(boxes.size(), std::size(attempts));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(attempts[i].company);
    EXPECT_EQ(boxes[i].error, attempts[i].box.error);
    // rfind at position 0 returns 0 only when the text starts with the expected prefix.
    EXPECT_EQ(boxes[i].text.rfind(attempts[i].box.text, 0), 0u) << boxes[i].text;
    // Open after every attempt but the last: for four boxes, i = 0 to 2 expect true and i = 3
    // expects false.
    EXPECT_EQ(openAfter[i], i + 1 < boxes.size());
  }
  // Whatever follows the prefix, the failed-connection text must end in a full stop.
  EXPECT_EQ(boxes[2].text.back(), '.');
}

}  // namespace
}  // namespace rudoz::connect
