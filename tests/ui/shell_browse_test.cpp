/*
 * Tests the folder browser dialog and the network computer check it feeds. Each test builds a
 * workstation (ini text, directories or registry entries) and applies it for the test's scope.
 * Execute shows the dialog and calls OnInitialized while it is open. The callback drives the
 * dialog through child widgets found by object name and then clicks OK or Cancel; Execute returns
 * true only when a choice is accepted, and Directory() then holds it. The first test checks how
 * flags and root folders map to the shell's numbers without opening a dialog.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdlib>

#include "platform/platform.h"
#include "probes/computer_check.h"
#include "support/workstation_builder.h"
#include "ui/shell_browse_for_folder.h"

namespace rudoz::ui {
namespace {

using rudoz::testing::ScopedWorkstation;
using rudoz::testing::WorkstationBuilder;

// Walks every item of the tree, depth first, and returns the first whose column 0 text matches, or
// nullptr.
QTreeWidgetItem* FindItem(QDialog* dialog, const QString& text) {
  auto* tree = dialog->findChild<QTreeWidget*>("tvFolders");
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->text(0) == text) return *it;
  return nullptr;
}

// A failed ASSERT here returns from this helper only, so OK is not clicked and the dialog stays
// open for the caller to handle.
void ChooseAndAccept(QDialog* dialog, const QString& text) {
  auto* tree = dialog->findChild<QTreeWidget*>("tvFolders");
  QTreeWidgetItem* item = FindItem(dialog, text);
  ASSERT_NE(item, nullptr) << text.toStdString();
  tree->setCurrentItem(item);
  dialog->findChild<QPushButton*>("btnOK")->click();
}

// The main window's computer picker.
void ConfigureAsMainWindowBrowse(TShellBrowseForFolder& browse) {
  browse.Caption = "Browse for Computers";
  browse.FoldersTreeTitle = "Available network resources:";
  browse.Flags = {shbfReturnOnlyFSDirs, shbfNewDialogStyle, shbfNoNewFolderButton, shbfBrowseForComputer};
  browse.RootFolder = shfNetwork;
}

// A set of flags maps to the bitwise OR of each flag's own value, and the table checks the single
// flags one by one.
TEST(TShellBrowseForFolder, FlagsAndRootsMapToTheShellsNumbers) {
  EXPECT_EQ(BrowseInfoFlags({shbfReturnOnlyFSDirs, shbfNewDialogStyle}), 0x41u);
  EXPECT_EQ(BrowseInfoFlags({shbfReturnOnlyFSDirs, shbfNewDialogStyle, shbfNoNewFolderButton, shbfBrowseForComputer}),
            0x1241u);
  const std::pair<TShellBrowseForFolderFlag, std::uint32_t> flags[] = {{shbfDontGoBelowDomain, 0x2},
                                                                       {shbfStatusText, 0x4},
                                                                       {shbfReturnFSAncestors, 0x8},
                                                                       {shbfEditBox, 0x10},
                                                                       {shbfValidate, 0x20},
                                                                       {shbfBrowseIncludeURLs, 0x80},
                                                                       {shbfUAHint, 0x100},
                                                                       {shbfNoTranslateTargets, 0x400},
                                                                       {shbfBrowseForPrinter, 0x2000},
                                                                       {shbdBrowseIncludeFiles, 0x4000},
                                                                       {shbfShareable, 0x8000}};
  for (auto [flag, value] : flags) EXPECT_EQ(BrowseInfoFlag(flag), value);
  EXPECT_EQ(ShellFolderCsidl(shfDesktop), 0);
  EXPECT_EQ(ShellFolderCsidl(shfDesktopExpanded), -1);
  EXPECT_EQ(ShellFolderCsidl(shfDesktopDirectory), 16);
  EXPECT_EQ(ShellFolderCsidl(shfNetwork), 18);
  EXPECT_EQ(ShellFolderCsidl(shfTemplates), 21);
  TShellBrowseForFolder browse;
  // A new browser defaults to these two flags and to the expanded desktop as its root.
  EXPECT_EQ(browse.Flags, (TShellBrowseForFolderFlags{shbfReturnOnlyFSDirs, shbfNewDialogStyle}));
  EXPECT_EQ(browse.RootFolder, shfDesktopExpanded);
}

// The listed name may carry leading backslashes or none, and the check reports the bare computer
// name either way. It counts as accessible only when the workstation's hosts section lists it.
// Sockets are started before each check.
TEST(NetworkComputerCheck, ReportsBothOutcomesThroughTheBrowser) {
  struct Case {
    const char* listed;
    const char* hosts;
    bool accessible;
    const char* message;
  } const cases[] = {
      {"\\\\SERVER1", "SERVER1=10.0.0.5", true, "Computer SERVER1 is accessible through TCP/IP interfaces."},
      {"\\\\SERVER1", "", false, "Could not access computer SERVER1 through TCP/IP interfaces."},
      {"SERVER1", "SERVER1=10.0.0.5", true, "Computer SERVER1 is accessible through TCP/IP interfaces."},
      {"SERVER1", "", false, "Could not access computer SERVER1 through TCP/IP interfaces."},
  };
  for (const auto& c : cases) {
    WorkstationBuilder b;
    b.Ini(std::string("[Network]\nNeighbourhood=") + c.listed + ",POS2\n[Hosts]\n" + c.hosts);
    ScopedWorkstation ws(b);
    platform::Sockets().Startup(0x0202);
    TShellBrowseForFolder browse;
    ConfigureAsMainWindowBrowse(browse);
    QString title, treeTitle;
    browse.OnInitialized = [&](TShellBrowseForFolder*, QDialog* dialog) {
      title = dialog->windowTitle();
      treeTitle = dialog->findChild<QLabel*>("lblTitle")->text();
      // Folders cannot be chosen when browsing for computers.
      EXPECT_FALSE(dialog->findChild<QPushButton*>("btnOK")->isEnabled());
      // Choosing and accepting must happen inside the callback, because Execute does not return
      // while the dialog is open.
      ChooseAndAccept(dialog, QString::fromLatin1(c.listed));
    };
    ASSERT_TRUE(browse.Execute());
    EXPECT_EQ(title, "Browse for Computers");
    EXPECT_EQ(treeTitle, "Available network resources:");
    EXPECT_EQ(browse.Directory(), c.listed);
    const TComputerCheckResult result = CheckNetworkComputer(browse.Directory());
    EXPECT_EQ(result.ComputerName, "SERVER1");
    EXPECT_EQ(result.Accessible, c.accessible) << c.listed << " " << c.hosts;
    EXPECT_EQ(result.Message, c.message);
  }
}

// Cancelling leaves the earlier directory as it was. DialogHandle is the open dialog during the
// callback and null once Execute returns.
TEST(TShellBrowseForFolder, CancelChoosesNothing) {
  WorkstationBuilder b;
  ScopedWorkstation ws(b);
  TShellBrowseForFolder browse;
  ConfigureAsMainWindowBrowse(browse);
  browse.SetDirectory("kept");
  browse.OnInitialized = [](TShellBrowseForFolder* sender, QDialog* dialog) {
    EXPECT_EQ(sender->DialogHandle(), dialog);
    dialog->findChild<QPushButton*>("btnCancel")->click();
  };
  EXPECT_FALSE(browse.Execute());
  EXPECT_EQ(browse.Directory(), "kept");
  EXPECT_EQ(browse.DialogHandle(), nullptr);
}

// The browser speaks in the program's font and centres its buttons, as the platform's dialogs do.
TEST(TShellBrowseForFolder, UsesTheProgramsFontAndCentresItsButtons) {
  WorkstationBuilder b;
  ScopedWorkstation ws(b);
  TShellBrowseForFolder browse;
  ConfigureAsMainWindowBrowse(browse);
  QFont font;
  QRect row;
  int width = 0;
  browse.OnInitialized = [&](TShellBrowseForFolder*, QDialog* dialog) {
    font = dialog->findChild<QLabel*>("lblTitle")->font();
    for (const char* name : {"btnOK", "btnCancel"}) {
      auto* button = dialog->findChild<QPushButton*>(name);
      row = row.united(QRect(button->mapTo(dialog, QPoint(0, 0)), button->size()));
    }
    width = dialog->width();
    dialog->findChild<QPushButton*>("btnCancel")->click();
  };
  browse.Execute();
  const QFontInfo info(font);
  EXPECT_EQ(info.family(), "Tahoma");
  EXPECT_EQ(info.pixelSize(), 11);
  // The OK/Cancel row's centre may be at most one pixel from the dialog's middle pixel, (width −
  // 1) / 2.
  EXPECT_LE(std::abs(row.center().x() - (width - 1) / 2), 1) << row.x() << "+" << row.width() << " in " << width;
}

// The preselection is matched regardless of case, so "c:\data\shop" selects "Shop". Calling
// SetDirectory while the dialog is open moves the selection. Only with shbfStatusText is the path
// shown in the status label and passed to OnSelectionChanged; without it, that argument is empty.
TEST(TShellBrowseForFolder, PreselectionAndStatusText) {
  WorkstationBuilder b;
  b.Dir("C:\\Data\\Shop").Dir("C:\\Data\\Other");
  ScopedWorkstation ws(b);
  for (bool statusText : {true, false}) {
    TShellBrowseForFolder browse;
    if (statusText) browse.Flags.Include(shbfStatusText);
    browse.SetDirectory("c:\\data\\shop");
    std::vector<std::string> paths;
    browse.OnSelectionChanged = [&](TShellBrowseForFolder*, QDialog*, const TShellItem* item, const std::string& dir) {
      ASSERT_NE(item, nullptr);
      paths.push_back(dir);
    };
    browse.OnInitialized = [&](TShellBrowseForFolder*, QDialog* dialog) {
      auto* tree = dialog->findChild<QTreeWidget*>("tvFolders");
      EXPECT_EQ(tree->currentItem()->text(0), "Shop");
      browse.SetDirectory("C:\\Data\\Other");  // moves the selection while open
      EXPECT_EQ(tree->currentItem()->text(0), "Other");
      if (statusText) {
        EXPECT_EQ(dialog->findChild<QLabel*>("lblStatus")->text(), "C:\\Data\\Other");
      }
      dialog->findChild<QPushButton*>("btnOK")->click();
    };
    ASSERT_TRUE(browse.Execute());
    EXPECT_EQ(browse.Directory(), "C:\\Data\\Other");
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back(), statusText ? "C:\\Data\\Other" : "");
  }
}

// A preselection that does not exist leaves the tree on its Desktop root, and reject makes Execute
// return false.
TEST(TShellBrowseForFolder, MissingPreselectionOpensWithoutOne) {
  WorkstationBuilder b;
  b.Dir("C:\\Data");
  ScopedWorkstation ws(b);
  TShellBrowseForFolder browse;
  browse.SetDirectory("C:\\No\\Such\\Folder");
  browse.OnInitialized = [](TShellBrowseForFolder*, QDialog* dialog) {
    EXPECT_EQ(dialog->findChild<QTreeWidget*>("tvFolders")->currentItem()->text(0), "Desktop");
    dialog->reject();
  };
  EXPECT_FALSE(browse.Execute());
}

// A typed name that is not a folder calls OnValidationFailed with cont starting true. Setting it
// to false keeps the dialog open, and a typed existing path is then accepted as the directory. In
// the second run the handler leaves cont true, so the dialog closes, Execute returns false and the
// directory stays "C:\Data".
TEST(TShellBrowseForFolder, ValidationFailureCanKeepTheDialogOpen) {
  WorkstationBuilder b;
  b.Dir("C:\\Data");
  ScopedWorkstation ws(b);
  TShellBrowseForFolder browse;
  browse.Flags = {shbfEditBox, shbfValidate};
  std::vector<std::string> invalid;
  browse.OnValidationFailed = [&](TShellBrowseForFolder*, QDialog*, const std::string& name, bool& cont) {
    EXPECT_TRUE(cont);
    invalid.push_back(name);
    cont = invalid.size() > 1;  // stay open the first time
  };
  browse.OnInitialized = [&](TShellBrowseForFolder*, QDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>("ebxName");
    auto* ok = dialog->findChild<QPushButton*>("btnOK");
    edit->setText("Nowhere");
    ok->click();
    EXPECT_TRUE(dialog->isVisible());
    edit->setText("C:\\Data");  // a typed folder path is chosen
    ok->click();
  };
  ASSERT_TRUE(browse.Execute());
  EXPECT_EQ(browse.Directory(), "C:\\Data");
  EXPECT_EQ(invalid, std::vector<std::string>{"Nowhere"});

  browse.OnInitialized = [&](TShellBrowseForFolder*, QDialog* dialog) {
    dialog->findChild<QLineEdit*>("ebxName")->setText("Nowhere");
    dialog->findChild<QPushButton*>("btnOK")->click();  // the handler lets it close
  };
  EXPECT_FALSE(browse.Execute());
  EXPECT_EQ(invalid.size(), 2u);
  EXPECT_EQ(browse.Directory(), "C:\\Data");
}

}  // namespace
}  // namespace rudoz::ui
