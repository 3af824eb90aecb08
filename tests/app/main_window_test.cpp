/*
 * Drives the main window against built or copied workstations: its layout before any pass, the
 * diagnostic pass that runs once the window is shown, the fix buttons and the registry lines they
 * change, the database area and its viewers, the computer check, and its look (fonts, icon, keys
 * and message box placement). Message boxes are caught through TQtMessageBoxes' open hook, and
 * other modal dialogs through OnNextModal. Each test sets up the workstation scope and
 * TProcessServices before constructing TfrmMain, because the form can already open a box during
 * construction.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/process_startup.h"
#include "dblog/error_message_viewer.h"
#include "dblog/frm_db_utils_problems.h"
#include "support/machines.h"
#include "support/modal.h"
#include "support/workstation_builder.h"
#include "ui/qt_text.h"
#include "ui/res_bitmap.h"
#include "ui/shell_browse_for_folder.h"

namespace rudoz {
namespace {

using testing::AddProgramDirectory;
using testing::ScopedWorkstation;
using testing::SystemIni;
using testing::WorkstationBuilder;

// A snapshot of one message box: its title, its text and its button captions in the box's own
// order.
struct SeenBox {
  QString title;
  QString text;
  QStringList buttons;
};

// Records every message box that opens and answers it with its default button.
class BoxRecorder {
 public:
  BoxRecorder() {
    // The hook stays installed for the recorder's lifetime. Clicking the default button lets the
    // modal call return, so the pass goes on. A failing ASSERT_NE inside the lambda returns only
    // from the lambda, not from the test.
    TQtMessageBoxes::SetOpenHook([this](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      SeenBox seen{box->windowTitle(), box->text(), {}};
      for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
      boxes.push_back(seen);
      box->defaultButton()->click();
    });
  }
  // Clears the hook so a later box cannot reach a destroyed recorder through the captured this.
  ~BoxRecorder() { TQtMessageBoxes::SetOpenHook(nullptr); }
  std::vector<SeenBox> boxes;
};

// Shows the window and lets the posted start message run the pass.
void ShowAndSettle(TfrmMain& form) {
  form.show();
  // The pass starts from a posted message, so show() alone leaves the lines empty; a few
  // event-loop rounds let it and what it posts run.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Reads the label of a status line, to keep the tests short.
QString Text(const TfrmMain& f, TStatusLine line) { return f.StatusLabel(line)->text(); }

// The form is constructed but never shown, so this checks the state before any pass runs.
TEST(MainWindow, IsLaidOutAsDesigned) {
  WorkstationBuilder b;
  b.Ini(SystemIni(2, 5, 1, 2600, ""));
  AddProgramDirectory(b);
  ScopedWorkstation ws(b);
  TProcessServices services;
  TfrmMain form;
  // Expected title and size as designed.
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
  for (int i = 0; i < kStatusLineCount; ++i)
    EXPECT_TRUE(form.StatusLabel(static_cast<TStatusLine>(i))->text().isEmpty());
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
  // Administrator=0 produces the one warning box. The ZoneAlarm key and its installation directory
  // make the other-firewall line name Zone Alarm.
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
  // The status colour clGreen shows as the palette colour 0, 0x80, 0 on the label.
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
  // The box count reaches 2 right after click() returns, so the second pass runs inside the click
  // handler rather than later.
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(Text(form, TStatusLine::OtherFirewall), "Please check configuration for Zone Alarm.");
  // No override cursor may be left behind once the pass ends.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// "V&erify Again" pressed while a pass waits in its warning box: no pass inside the pass, one
// more pass after it.
TEST(MainWindow, VerifyAgainDuringAPassRunsOnceItIsOver) {
  WorkstationBuilder b;
  b.Ini(SystemIni(2, 5, 0, 2195, "") + "[User]\nAdministrator=0\n");
  AddProgramDirectory(b);
  ScopedWorkstation ws(b);
  TProcessServices services;
  // Set once the window exists; the hook fires only during the pass, after show.
  TfrmMain* form = nullptr;
  int boxes = 0, depth = 0, deepest = 0;
  TQtMessageBoxes::SetOpenHook([&](QWidget* w) {
    ++boxes;
    // depth counts boxes open at once. A deepest value of 1 proves the second pass's box did not
    // open while the first box was still open.
    deepest = std::max(deepest, ++depth);
    // Verify Again is pressed from inside the first box, while that pass is still running.
    if (boxes == 1) form->btnReverify->click();
    static_cast<QMessageBox*>(w)->defaultButton()->click();
    --depth;
  });
  TfrmMain window;
  form = &window;
  ShowAndSettle(window);
  // Cleared before the checks, because the hook captures locals of this test.
  TQtMessageBoxes::SetOpenHook(nullptr);
  // Two boxes means the press during the pass led to exactly one more pass, run after the first.
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(deepest, 1);
  EXPECT_FALSE(Text(window, TStatusLine::OtherFirewall).isEmpty());
}

TEST(MainWindow, AnErrorEndsThePassInAnErrorBoxAndTheWindowStaysUsable) {
  WorkstationBuilder b;
  // With 1 as the first SystemIni argument instead of 2, the pass stops on the version error.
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
  // The other-firewall line stays empty, showing the pass stopped before reaching it.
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
  // No AddProgramDirectory, so the program is not in its installation directory.
  ScopedWorkstation ws(b);
  TProcessServices services;
  BoxRecorder boxes;
  TfrmMain form;
  // The box has already opened during construction, before show.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].title, "Information");
  EXPECT_EQ(boxes.boxes[0].text, "This application needs to run from RUDOZ installation directory.");
  EXPECT_TRUE(form.ClosingAtStart());
  form.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // The window closes itself instead of staying visible.
  EXPECT_FALSE(form.isVisible());
  // The pass never ran.
  EXPECT_EQ(Text(form, TStatusLine::OtherFirewall), "lblOtherFirewallInfo");
}

}  // namespace
}  // namespace rudoz

namespace rudoz {
namespace {

// A copy of a bundled workstation that a test may change.
class ExampleCopy {
 public:
  // Copies the bundled folder into the builder's own folder, so fixes written to the copy never
  // touch the bundled example. The workstation, platform scope and services are made in that
  // order. Members are destroyed in reverse declaration order, so the services go first and the
  // folder last.
  explicit ExampleCopy(const std::string& name) {
    std::filesystem::copy(std::string(RUDOZ_EXAMPLES_DIR) + "/" + name, builder_.folder(),
                          std::filesystem::copy_options::recursive);
    ws_ = platform::Workstation::Open(builder_.folder());
    scope_ = std::make_unique<platform::ScopedPlatform>(*ws_);
    services_ = std::make_unique<TProcessServices>();
  }
  // Returns the copy's registry file text, so a test can compare it before and after a fix.
  std::string Registry() const { return testing::ReadHostFile(builder_.folder() + "/registry.reg"); }

 private:
  WorkstationBuilder builder_;
  std::unique_ptr<platform::Workstation> ws_;
  std::unique_ptr<platform::ScopedPlatform> scope_;
  std::unique_ptr<TProcessServices> services_;
};

// Answers questions from a queue (Yes unless told otherwise) and every other box with OK.
class AnsweringRecorder {
 public:
  AnsweringRecorder() {
    // Confirm boxes take "&Yes" or "&No" from the front of answers; an empty queue answers Yes.
    // One answer is used per Confirm box. With answers {false}, the first Confirm gets &No and
    // later ones get Yes. Every other box gets its default button.
    TQtMessageBoxes::SetOpenHook([this](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      SeenBox seen{box->windowTitle(), box->text(), {}};
      QAbstractButton* pick = box->defaultButton();
      for (QAbstractButton* b : box->buttons()) {
        seen.buttons << b->text();
        if (seen.title == "Confirm" && b->text() == (answers.empty() || answers.front() ? "&Yes" : "&No")) pick = b;
      }
      if (seen.title == "Confirm" && !answers.empty()) answers.erase(answers.begin());
      boxes.push_back(seen);
      pick->click();
    });
  }
  ~AnsweringRecorder() { TQtMessageBoxes::SetOpenHook(nullptr); }
  std::vector<bool> answers;
  std::vector<SeenBox> boxes;
};

// The lines of a registry file that differ from another's, in order.
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
  auto lines = [](const std::string& t) {
    std::vector<std::string> out;
    std::size_t s = 0;
    while (s < t.size()) {
      std::size_t e = t.find('\n', s);
      if (e == std::string::npos) e = t.size();
      out.push_back(t.substr(s, e - s));
      s = e + 1;
    }
    return out;
  };
  auto a = lines(before), b = lines(after);
  std::vector<std::string> changed;
  if (a.size() != b.size()) return {"line count differs"};
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) changed.push_back(b[i]);
  return changed;
}

TEST(MainWindowFixes, RemoveFilteringOpensEveryPortAfterConfirmation) {
  ExampleCopy ws("server-ports-blocked");
  AnsweringRecorder rec;
  TfrmMain form;
  ShowAndSettle(form);
  // The pass reports the blocked ports in red and offers the remove-filtering button.
  EXPECT_EQ(Text(form, TStatusLine::TcpIp), "Ports: T46211, T46212, T46213 blocked.");
  EXPECT_EQ(form.StatusColor(TStatusLine::TcpIp), clRed);
  ASSERT_FALSE(form.btnRemoveFiltering->isHidden());
  const std::string before = ws.Registry();

  // The first Confirm is answered No, and the registry file must stay byte for byte the same.
  rec.answers = {false};
  form.btnRemoveFiltering->click();
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].title, "Confirm");
  EXPECT_EQ(rec.boxes[0].text,
            "This option will remove all the port filtering settings from TCP/IP configuration. \nIf you do not want "
            "to do this, please add all needed ports to filtering options manually.\nProceed?");
  EXPECT_EQ(rec.boxes[0].buttons, (QStringList{"&Yes", "&No"}));
  EXPECT_EQ(ws.Registry(), before);

  rec.answers = {true};
  form.btnRemoveFiltering->click();
  // Three boxes: the declined Confirm, this second Confirm and the Information box at index 2.
  ASSERT_EQ(rec.boxes.size(), 3u);
  EXPECT_EQ(rec.boxes[2].title, "Information");
  EXPECT_EQ(rec.boxes[2].text,
            "TCP/IP port filtering removed. \nYou need to reboot computer for these changes to take an effect.");
  // Exactly the two filter values, now '0', NUL, NUL, and nothing else.
  for (const std::string& line : ChangedLines(before, ws.Registry()))
    EXPECT_TRUE(line.rfind("\"TCPAllowedPorts\"=hex(7):30,00,00,00,00,00", 0) == 0 ||
                line.rfind("\"UDPAllowedPorts\"=hex(7):30,00,00,00,00,00", 0) == 0)
        << line;
  // Guards against the loop above passing with nothing changed at all.
  EXPECT_FALSE(ChangedLines(before, ws.Registry()).empty());
  // The line keeps its text until the pass runs again.
  EXPECT_EQ(Text(form, TStatusLine::TcpIp), "Ports: T46211, T46212, T46213 blocked.");
  // Verify Again reruns the pass on the changed registry, which now reports the ports as enabled.
  form.btnReverify->click();
  EXPECT_EQ(Text(form, TStatusLine::TcpIp), "Enabled");
  EXPECT_EQ(form.StatusColor(TStatusLine::TcpIp), clGreen);
  EXPECT_TRUE(form.btnRemoveFiltering->isHidden());
}

TEST(MainWindowFixes, AddingExceptionsTurnsTheFirewallLineGreen) {
  ExampleCopy ws("firewall-mode2-missing");
  AnsweringRecorder rec;
  TfrmMain form;
  ShowAndSettle(form);
  EXPECT_EQ(Text(form, TStatusLine::WinFirewall), "Some of RUDOZ Applications are not defined in Firewall exceptions.");
  EXPECT_EQ(form.StatusColor(TStatusLine::WinFirewall), clRed);
  ASSERT_FALSE(form.btnOpenPorts->isHidden());
  const std::string before = ws.Registry();
  // Declined first, so the first click must not change the registry.
  rec.answers = {false};
  form.btnOpenPorts->click();
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text,
            "This option add all needed RUDOZ applications to Windows Firewall exception list. Proceed?");
  EXPECT_EQ(ws.Registry(), before);

  // The queue is empty now, so this Confirm is answered Yes.
  form.btnOpenPorts->click();
  ASSERT_EQ(rec.boxes.size(), 3u);
  EXPECT_EQ(rec.boxes[2].title, "Information");
  EXPECT_EQ(rec.boxes[2].text, "Windows Firewall was configured to open needed ports.");
  // The exceptions were written; EXPECT_NE only checks that the file changed.
  EXPECT_NE(ws.Registry(), before);
  form.btnReverify->click();
  EXPECT_EQ(Text(form, TStatusLine::WinFirewall), "Needed RUDOZ Application exceptions defined in Windows Firewall.");
  EXPECT_EQ(form.StatusColor(TStatusLine::WinFirewall), clGreen);
  EXPECT_TRUE(form.btnOpenPorts->isHidden());
}

TEST(MainWindowFixes, DeclinedElevationShowsTheErrorBox) {
  ExampleCopy ws("vista-consent-declined");
  AnsweringRecorder rec;
  TfrmMain form;
  ShowAndSettle(form);
  ASSERT_FALSE(form.btnOpenPorts->isHidden());
  const std::string before = ws.Registry();
  // The Confirm is answered Yes because the queue is empty; the Error box follows it.
  form.btnOpenPorts->click();
  ASSERT_EQ(rec.boxes.size(), 2u);
  EXPECT_EQ(rec.boxes[1].title, "Error");
  EXPECT_EQ(rec.boxes[1].text,
            "Application could not configure Windows Firewall automatically. Please change preferences manually");
  // The declined elevation leaves the registry unchanged.
  EXPECT_EQ(ws.Registry(), before);
}

TEST(MainWindowLayout, CollapsesOnlyWithoutADatabaseServer) {
  struct Case {
    const char* example;
    const char* installType;
    int height;
    bool area;
  };
  // Without a database server the window shrinks to 255 and the database area hides. The server
  // case keeps 426, the designed height.
  for (const Case& c :
       {Case{"not-installed", "RUDOZ not Installed", 255, false}, Case{"client", "Client Workstation", 255, false},
        Case{"server", "Server Workstation", 426, true}}) {
    ExampleCopy ws(c.example);
    AnsweringRecorder rec;
    TfrmMain form;
    ShowAndSettle(form);
    EXPECT_EQ(Text(form, TStatusLine::InstallType), c.installType) << c.example;
    EXPECT_EQ(form.height(), c.height) << c.example;
    // The Close button stays 32 pixels above the bottom; for 426 that gives 394, matching the
    // designed geometry.
    EXPECT_EQ(form.btnClose->y(), c.height - 32) << c.example;
    EXPECT_EQ(form.pnlDBInfo->isHidden(), !c.area) << c.example;
    EXPECT_EQ(form.lblRUDOZServiceStatus->isHidden(), !c.area) << c.example;
    // Only the not-installed case turns the install-type line red.
    EXPECT_EQ(form.StatusColor(TStatusLine::InstallType),
              std::string(c.example) == "not-installed" ? clRed : clWindowText);
    // None of these workstations opens a box during its pass.
    EXPECT_TRUE(rec.boxes.empty());
  }
}

}  // namespace
}  // namespace rudoz

namespace rudoz {
namespace {

using testing::OnNextModal;

QString ReadExampleFile(const std::string& example, const std::string& relative) {
  // Reads from the bundled folder, not the copy, as Latin-1.
  return QString::fromLatin1(testing::ReadHostFile(std::string(RUDOZ_EXAMPLES_DIR) + "/" + example + "/" + relative));
}

TEST(MainWindowDatabaseArea, ShowsTheStartUpErrorAndItsInstructions) {
  ExampleCopy ws("db-startup-error-matched");
  TfrmMain form;
  ShowAndSettle(form);
  EXPECT_EQ(Text(form, TStatusLine::FileName), "C:\\Data\\Shop\\Shop.db");
  EXPECT_EQ(Text(form, TStatusLine::LastStartUpDate), "12/3/2008");
  EXPECT_EQ(Text(form, TStatusLine::StartupStatus), "Transaction log file lost.");
  EXPECT_EQ(form.StatusColor(TStatusLine::StartupStatus), clRed);
  EXPECT_FALSE(form.btnInstructions->isHidden());
  EXPECT_TRUE(form.btnLookupErrorMessages->isHidden());
  EXPECT_EQ(form.Results().FCompanyDataName, "Shop");
  EXPECT_EQ(form.Results().FLastLogPath, "C:\\Data\\Shop\\SvrMsgs20081203.log");

  QString caption, upper, steps, log;
  // reject() closes the viewer, so the click that opened it can return.
  OnNextModal([&](QWidget* w) {
    auto* viewer = qobject_cast<TfrmDBUtilsProblems*>(w);
    ASSERT_NE(viewer, nullptr);
    caption = viewer->windowTitle();
    upper = viewer->lblInfo->text();
    steps = viewer->memProblems->toPlainText();
    viewer->reject();
  });
  form.btnInstructions->click();
  EXPECT_EQ(caption, "Transaction log file lost.");
  // The viewer's upper text is the cause of the first translated error, matching this example's
  // startup error.
  EXPECT_EQ(upper, QString::fromStdString(TranslatedErrors()[0].Cause));
  EXPECT_TRUE(steps.startsWith("1. ")) << steps.toStdString();

  OnNextModal([&](QWidget* w) {
    auto* viewer = qobject_cast<TfrmDBUtilsProblems*>(w);
    ASSERT_NE(viewer, nullptr);
    caption = viewer->windowTitle();
    log = viewer->memProblems->toPlainText();
    viewer->reject();
  });
  form.btnViewDatabaseLog->click();
  EXPECT_EQ(caption, "View Log");
  QString expected = ReadExampleFile("db-startup-error-matched", "C/Data/Shop/SvrMsgs20081203.log");
  // The viewer shows the log with LF line ends and without a final newline, so the expected text
  // is brought to the same form.
  expected.replace("\r\n", "\n");
  if (expected.endsWith('\n')) expected.chop(1);
  EXPECT_EQ(log, expected);
}

TEST(MainWindowDatabaseArea, LooksUpEveryTranslatedError) {
  ExampleCopy ws("server");
  TfrmMain form;
  ShowAndSettle(form);
  EXPECT_EQ(Text(form, TStatusLine::StartupStatus), "Started successfully");
  ASSERT_FALSE(form.btnLookupErrorMessages->isHidden());
  EXPECT_TRUE(form.btnInstructions->isHidden());
  QStringList titles, steps;
  int selected = -1;
  // The lookup viewer starts on row 0. Selecting a row in code does not emit the list's click
  // signal, so the handler is called directly to fill the instructions.
  OnNextModal([&](QWidget* w) {
    auto* viewer = qobject_cast<TErrorMessageViewer*>(w);
    ASSERT_NE(viewer, nullptr);
    for (int i = 0; i < viewer->lbxErrorMessages->count(); ++i) titles << viewer->lbxErrorMessages->item(i)->text();
    selected = viewer->lbxErrorMessages->currentRow();
    const int tcpip = titles.indexOf("TCP/IP link failed to initialize");
    ASSERT_GE(tcpip, 0);
    viewer->lbxErrorMessages->setCurrentRow(tcpip);
    viewer->lbxErrorMessagesClick();
    steps = viewer->memInstructions->toPlainText().split('\n', Qt::SkipEmptyParts);
    viewer->reject();
  });
  form.btnLookupErrorMessages->click();
  // Four translated errors, listed in case-insensitive sorted order.
  ASSERT_EQ(titles.size(), 4);
  QStringList sorted = titles;
  sorted.sort(Qt::CaseInsensitive);
  EXPECT_EQ(titles, sorted);
  EXPECT_EQ(selected, 0);
  // Empty lines are skipped when counting the instruction steps.
  EXPECT_EQ(steps.size(), 7) << steps.join('|').toStdString();
}

TEST(MainWindowTestConnect, OpensTheDialogWithThePassesCompany) {
  struct Case {
    const char* example;
    const char* company;
    const char* computer;
  } cases[] = {{"connect-wrong-company", "Outlet", "SERVER1"}, {"client", "", "POS2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.example);
    ExampleCopy ws(c.example);
    TfrmMain form;
    ShowAndSettle(form);
    QString company, computer;
    testing::OnNextModal([&](QWidget* dialog) {
      company = dialog->findChild<QLineEdit*>(QStringLiteral("ebxCompanyData"))->text();
      computer = dialog->findChild<QLineEdit*>(QStringLiteral("ebxComputerName"))->text();
      dialog->close();
    });
    // The dialog is filled from the pass results and closed by the handler above.
    form.btnTestConnect->click();
    EXPECT_EQ(company, QString::fromLatin1(c.company));
    EXPECT_EQ(computer, QString::fromLatin1(c.computer));
  }
}

TEST(MainWindowDatabaseArea, ViewingTheLogOfAPassWithoutOneShowsNothing) {
  ExampleCopy ws("db-never-started");
  TfrmMain form;
  ShowAndSettle(form);
  EXPECT_EQ(Text(form, TStatusLine::LastStartUpDate), "Never started.");
  // The view-log button is hidden, so the slot is called directly to check it does nothing without
  // a log path.
  EXPECT_TRUE(form.btnViewDatabaseLog->isHidden());
  EXPECT_TRUE(form.Results().FLastLogPath.empty());
  form.btnViewDatabaseLogClick();
  // No modal dialog may be left open.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(MainWindowComputerCheck, ReportsBothOutcomes) {
  struct Case {
    const char* listed;
    const char* box;
    const char* text;
  };
  // "\\\\SERVER1" lists the computer as \\SERVER1 in the neighbourhood, while the message names it
  // SERVER1. POS2 has no [Hosts] entry, so it cannot be reached.
  for (const Case& c : {Case{"\\\\SERVER1", "Information", "Computer SERVER1 is accessible through TCP/IP interfaces."},
                        Case{"POS2", "Error", "Could not access computer POS2 through TCP/IP interfaces."}}) {
    WorkstationBuilder b;
    b.Ini(SystemIni(2, 5, 1, 2600, "") + "[Network]\nNeighbourhood=" + c.listed + "\n[Hosts]\nSERVER1=127.0.0.1\n");
    AddProgramDirectory(b);
    ScopedWorkstation ws(b);
    TProcessServices services;
    AnsweringRecorder rec;
    TfrmMain form;
    ShowAndSettle(form);
    // Boxes from the pass are dropped, so only the computer check's box is counted.
    rec.boxes.clear();
    QString caption;
    // Selects the tree item whose text equals the listed entry, then presses OK, standing in for
    // the user's choice in the browse dialog.
    form.Browse->OnInitialized = [&](ui::TShellBrowseForFolder*, QDialog* w) {
      caption = w->windowTitle();
      auto* tree = w->findChild<QTreeWidget*>("tvFolders");
      ASSERT_NE(tree, nullptr);
      for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == QString::fromLatin1(c.listed)) tree->setCurrentItem(*it);
      w->findChild<QPushButton*>("btnOK")->click();
    };
    form.btnPingComputers->click();
    EXPECT_EQ(caption, "Browse for Computers");
    ASSERT_EQ(rec.boxes.size(), 1u) << c.listed;
    EXPECT_EQ(rec.boxes[0].title, c.box);
    EXPECT_EQ(rec.boxes[0].text, c.text);
  }
}

}  // namespace
}  // namespace rudoz

namespace rudoz {
namespace {

// How much ink a text takes when drawn black on white in a font: the sum of every pixel's
// darkness, and the text's width in pixels.
struct Ink {
  // Sum over every pixel of 255 minus its grey level.
  double darkness = 0;
  // Columns from the leftmost to the rightmost pixel with any ink.
  int width = 0;
};

Ink InkOf(const QFont& font, const QString& text) {
  // Text is drawn at x 2 on baseline 20 in a 200 by 30 image, so longer or taller text is clipped.
  QImage image(200, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(2, 20, text);
  p.end();
  Ink ink;
  // With no ink at all, left stays 200 and right stays -1, so the width comes out as -200.
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int dark = 255 - qGray(image.pixel(x, y));
      ink.darkness += dark;
      if (dark > 0) left = std::min(left, x), right = std::max(right, x);
    }
  ink.width = right - left + 1;
  return ink;
}

// Every look test uses the same installed workstation, which is not yet in scope until the test
// opens it.
class MainWindowLook : public ::testing::Test {
 protected:
  void SetUp() override {
    builder_.Ini(SystemIni(2, 5, 1, 2600, ""));
    AddProgramDirectory(builder_);
  }
  WorkstationBuilder builder_;
};

// Bold captions carry clearly more ink than the regular values beside them, in letters of about
// the same width (a bold face drawn light and spread out does not look bold).
TEST_F(MainWindowLook, BoldCaptionsLookBold) {
  ScopedWorkstation ws(builder_);
  TProcessServices services;
  TfrmMain form;
  // The same caption is drawn in both fonts, so only the font differs between the two
  // measurements.
  const QString caption = form.lblTCPIP->text();
  const Ink bold = InkOf(form.lblTCPIP->font(), caption);
  const Ink regular = InkOf(form.lblTCPIPInfo->font(), caption);
  // With regular darkness 10000 and width 100, the bold version needs more than 13000 darkness and
  // less than 115 width.
  EXPECT_GT(bold.darkness, 1.3 * regular.darkness);
  EXPECT_LT(bold.width, 1.15 * regular.width);
}

TEST_F(MainWindowLook, EnterPressesTheFocusedButton) {
  ScopedWorkstation ws(builder_);
  TProcessServices services;
  BoxRecorder boxes;
  TfrmMain form;
  ShowAndSettle(form);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    int clicks = 0;
    // Connected separately for each key and disconnected after it, so clicks never add up across
    // keys.
    const auto counter = QObject::connect(form.btnTestConnect, &QPushButton::clicked, [&clicks] { ++clicks; });
    form.btnTestConnect->setFocus();
    // The button opens the test-connect dialog; it is closed unused.
    testing::OnNextModal([](QWidget* dialog) { dialog->close(); });
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(form.btnTestConnect, &press);
    QApplication::sendEvent(form.btnTestConnect, &release);
    QObject::disconnect(counter);
    EXPECT_EQ(clicks, 1) << key;
  }
  // Enter on "&Close" closes the window.
  form.btnClose->setFocus();
  // Only the press is sent; it alone must close the window.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(form.btnClose, &enter);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindowLook, WindowsCarryTheProgramsIcon) {
  ScopedWorkstation ws(builder_);
  TProcessServices services;
  TfrmMain form;
  for (int size : {16, 32, 48}) {
    const QImage icon = form.windowIcon().pixmap(size).toImage();
    ASSERT_FALSE(icon.isNull()) << size;
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x) opaque += qAlpha(icon.pixel(x, y)) > 0;
    // More than a third of the pixels must be opaque; at size 16 that means more than 85 of 256.
    EXPECT_GT(opaque, icon.width() * icon.height() / 3) << size;
  }
}

// The box of a program that is not in the installation directory opens before the window, so
// it has no owner on screen: it is centred on the screen, as Windows centres such a box.
TEST(MainWindowBoxes, TheStartUpBoxIsCentredOnTheScreen) {
  WorkstationBuilder b;
  b.Ini(SystemIni(2, 5, 1, 2600, ""));
  ScopedWorkstation ws(b);
  TProcessServices services;
  QRect box, screen;
  TQtMessageBoxes::SetOpenHook([&](QWidget* w) {
    box = w->frameGeometry();
    screen = w->screen()->availableGeometry();
    static_cast<QMessageBox*>(w)->defaultButton()->click();
  });
  // The box opens inside the constructor, and the hook records where it was placed.
  TfrmMain form;
  TQtMessageBoxes::SetOpenHook(nullptr);
  ASSERT_TRUE(box.isValid());
  // Its centre must be within one pixel of the centre of the screen's available area.
  EXPECT_LE(std::abs(box.center().x() - screen.center().x()), 1) << box.x() << "," << box.y();
  EXPECT_LE(std::abs(box.center().y() - screen.center().y()), 1) << box.x() << "," << box.y();
}

// Message boxes use the program's font (8-point "MS Sans Serif", drawn with Tahoma) and centre
// their buttons, as the platform's boxes do.
TEST(MainWindowBoxes, BoxesUseTheProgramsFontAndCentreTheirButtons) {
  for (TMsgButtons buttons : {TMsgButtons::OK, TMsgButtons::YesNo}) {
    QWidget owner;
    owner.show();
    QFont font;
    QRect row;
    int width = 0;
    TQtMessageBoxes::SetOpenHook([&](QWidget* w) {
      auto* box = static_cast<QMessageBox*>(w);
      font = box->findChild<QLabel*>("qt_msgbox_label")->font();
      for (QAbstractButton* b : box->buttons()) row = row.united(QRect(b->mapTo(box, QPoint(0, 0)), b->size()));
      width = box->width();
      box->defaultButton()->click();
    });
    // The owner is shown, so each box has a visible parent; both an OK box and a Yes/No box are
    // checked.
    TQtMessageBoxes(&owner).Show(mtInformation, "Some text that makes the box wider than its buttons.", buttons);
    TQtMessageBoxes::SetOpenHook(nullptr);
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), "Tahoma");
    // 11 pixels is the expected size of the program's 8-point font.
    EXPECT_EQ(info.pixelSize(), 11);
    // row is the union of all button rectangles in box coordinates. Its centre must lie within one
    // pixel of (width - 1) / 2; a width of 301 gives 150.
    EXPECT_LE(std::abs(row.center().x() - (width - 1) / 2), 1) << row.x() << "+" << row.width() << " in " << width;
  }
}

}  // namespace
}  // namespace rudoz
