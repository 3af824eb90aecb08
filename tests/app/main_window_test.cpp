#include "app/main_window.h"
#include "app/process_startup.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include "support/machines.h"
#include "support/workstation_builder.h"
#include "ui/qt_text.h"
#include "ui/res_bitmap.h"

namespace rudoz {
namespace {

using testing::AddProgramDirectory;
using testing::ScopedWorkstation;
using testing::SystemIni;
using testing::WorkstationBuilder;

struct SeenBox {
  QString title;
  QString text;
  QStringList buttons;
};

// Records every message box that opens and answers it with its default button.
class BoxRecorder {
 public:
  BoxRecorder() {
    TQtMessageBoxes::SetOpenHook([this](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      SeenBox seen{box->windowTitle(), box->text(), {}};
      for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
      boxes.push_back(seen);
      box->defaultButton()->click();
    });
  }
  ~BoxRecorder() { TQtMessageBoxes::SetOpenHook(nullptr); }
  std::vector<SeenBox> boxes;
};

// Shows the window and lets the posted start message run the pass.
void ShowAndSettle(TfrmMain& form) {
  form.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QString Text(const TfrmMain& f, TStatusLine line) { return f.StatusLabel(line)->text(); }

TEST(MainWindow, IsLaidOutAsDesigned) {
  WorkstationBuilder b;
  b.Ini(SystemIni(2, 5, 1, 2600, ""));
  AddProgramDirectory(b);
  ScopedWorkstation ws(b);
  TProcessServices services;
  TfrmMain form;
  EXPECT_EQ(form.windowTitle(), "Connection Test");
  EXPECT_EQ(form.size(), QSize(534, 426));
  EXPECT_EQ(form.HdrCaption->text(), "   RUDOZ Connection Test for v8");
  EXPECT_EQ(form.ResBitmap1->geometry(), QRect(294, 0, 240, 48));
  EXPECT_EQ(form.lblWinFireWallInfo->geometry(), QRect(176, 130, 250, 69));
  EXPECT_EQ(form.lblOtherFirewall->pos(), QPoint(8, 205));
  EXPECT_EQ(form.btnOpenPorts->geometry(), QRect(432, 124, 99, 48));
  EXPECT_EQ(form.pnlDBInfo->geometry(), QRect(8, 223, 521, 169));
  EXPECT_EQ(form.btnClose->geometry(), QRect(454, 394, 75, 25));
  EXPECT_EQ(form.btnReverify->text(), "V&erify Again");
  const QFontInfo bold(form.lblTCPIP->font());
  EXPECT_TRUE(bold.bold());
  EXPECT_EQ(bold.family(), "Tahoma");
  EXPECT_FALSE(QFontInfo(form.lblTCPIPInfo->font()).bold());
  // Before the pass: every status line empty, fix buttons and database area hidden.
  for (int i = 0; i < kStatusLineCount; ++i) EXPECT_TRUE(form.StatusLabel(static_cast<TStatusLine>(i))->text().isEmpty());
  EXPECT_TRUE(form.btnRemoveFiltering->isHidden());
  EXPECT_TRUE(form.btnOpenPorts->isHidden());
  EXPECT_TRUE(form.pnlDBInfo->isHidden());
  EXPECT_FALSE(form.btnLookupErrorMessages->isHidden());
  EXPECT_TRUE(form.btnInstructions->isHidden());
  // Tab order.
  EXPECT_EQ(form.btnRemoveFiltering->nextInFocusChain(), form.btnOpenPorts);
  EXPECT_EQ(form.btnReverify->nextInFocusChain(), form.btnClose);
}

TEST(MainWindow, PassFillsTheLinesOnceShown) {
  WorkstationBuilder b;
  b.Ini(SystemIni(2, 5, 0, 2195, "Service Pack 4") + "[User]\nAdministrator=0\n")
      .Reg("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zone Labs\\ZoneAlarm]\n\"InstallDirectory\"=\"C:\\\\ZA\"\n")
      .Dir("C:\\ZA");
  AddProgramDirectory(b);
  ScopedWorkstation ws(b);
  TProcessServices services;
  BoxRecorder boxes;
  TfrmMain form;
  EXPECT_TRUE(Text(form, TStatusLine::WinFirewall).isEmpty());
  ShowAndSettle(form);
  EXPECT_EQ(Text(form, TStatusLine::WinFirewall),
            "No OS Firewall. OS Version: Windows 2000 5.0 (Build 2195: Service Pack 4)");
  EXPECT_EQ(form.StatusColor(TStatusLine::WinFirewall), clGreen);
  EXPECT_EQ(form.lblWinFireWallInfo->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
  EXPECT_EQ(Text(form, TStatusLine::OtherFirewall), "Please check configuration for Zone Alarm.");
  EXPECT_EQ(form.lblOtherFirewallInfo->palette().color(QPalette::WindowText), QColor(0, 0, 0xFF));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].title, "Warning");
  EXPECT_EQ(boxes.boxes[0].text,
            "Could not verify security rights for the user. \nPlease use administrative account to run this tool.");
  EXPECT_EQ(boxes.boxes[0].buttons, QStringList{"OK"});
  EXPECT_TRUE(form.btnOpenPorts->isHidden());
  // Verify Again runs the pass again from an emptied window.
  form.btnReverify->click();
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(Text(form, TStatusLine::OtherFirewall), "Please check configuration for Zone Alarm.");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(MainWindow, AnErrorEndsThePassInAnErrorBoxAndTheWindowStaysUsable) {
  WorkstationBuilder b;
  b.Ini(SystemIni(1, 5, 0, 0, ""));
  AddProgramDirectory(b);
  ScopedWorkstation ws(b);
  TProcessServices services;
  BoxRecorder boxes;
  TfrmMain form;
  ShowAndSettle(form);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].title, "Error");
  EXPECT_EQ(boxes.boxes[0].text, "Can not determine Windows version.");
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(Text(form, TStatusLine::OtherFirewall).isEmpty());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // The window still answers its buttons.
  QMetaObject::invokeMethod(form.btnReverify, "click", Qt::QueuedConnection);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST(MainWindow, RefusesToRunOutsideTheInstallationDirectory) {
  WorkstationBuilder b;
  b.Ini(SystemIni(2, 5, 1, 2600, ""));
  ScopedWorkstation ws(b);
  TProcessServices services;
  BoxRecorder boxes;
  TfrmMain form;
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].title, "Information");
  EXPECT_EQ(boxes.boxes[0].text, "This application needs to run from RUDOZ installation directory.");
  EXPECT_TRUE(form.ClosingAtStart());
  form.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(form.isVisible());
  // The pass never ran.
  EXPECT_EQ(Text(form, TStatusLine::OtherFirewall), "lblOtherFirewallInfo");
}

}  // namespace
}  // namespace rudoz
