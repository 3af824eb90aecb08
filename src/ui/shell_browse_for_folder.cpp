/*
 * Maps the component's flag and root-folder enums to the shell's numbers through index tables, and
 * runs the browse dialog modally. Execute builds a TShellBrowseDialog on the stack, keeps a
 * pointer to it in dialog_ only while exec runs, and wires the dialog's callbacks to the
 * component's events. On acceptance it stores the chosen item in directory_. SetDirectory forwards
 * to the dialog only while it is open.
 */
#include "ui/shell_browse_for_folder.h"

#include <QApplication>
#include <QWidget>

#include "platform/platform.h"
#include "ui/qt_text.h"
#include "ui/shell_browse_dialog.h"

namespace rudoz::ui {

namespace {

constexpr std::uint32_t kBrowseInfoFlags[] = {
    0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x1000, 0x2000, 0x4000, 0x8000,
};

constexpr int kCsidl[] = {0, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21};

}  // namespace

// Indexes by enum position, so the table must stay in the enum's order; both have 15 entries, as
// kCsidl and TShellFolders both have 18.
std::uint32_t BrowseInfoFlag(TShellBrowseForFolderFlag flag) { return kBrowseInfoFlags[flag]; }

std::uint32_t BrowseInfoFlags(const TShellBrowseForFolderFlags& flags) {
  std::uint32_t value = 0;
  // ORs the table value of each contained flag; shbfReturnOnlyFSDirs with shbfStatusText gives 0x1
  // | 0x4 = 0x5.
  for (int f = shbfReturnOnlyFSDirs; f <= shbfShareable; ++f)
    if (flags.Contains(static_cast<TShellBrowseForFolderFlag>(f))) value |= kBrowseInfoFlags[f];
  return value;
}

int ShellFolderCsidl(TShellFolders folder) { return kCsidl[folder]; }

TShellBrowseForFolder::TShellBrowseForFolder(QObject* owner) : QObject(owner) {}

TShellBrowseForFolder::~TShellBrowseForFolder() = default;

QDialog* TShellBrowseForFolder::DialogHandle() const { return dialog_; }

void TShellBrowseForFolder::SetDirectory(const std::string& directory) {
  directory_ = directory;
  if (dialog_) dialog_->SelectPath(directory);
}

bool TShellBrowseForFolder::Execute() { return Execute(OwnerHandle); }

bool TShellBrowseForFolder::Execute(QWidget* owner) {
  // Without a widget application no dialog can be shown, so no choice is reported.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  // The owner window: the one given, else the owning form, else the application's main
  // (active) window, else none.
  if (!owner) {
    if (auto* form = qobject_cast<QWidget*>(parent())) owner = form->window();
  }
  if (!owner) owner = QApplication::activeWindow();

  TShellBrowseDialog dialog(owner, Flags, ShellFolderCsidl(RootFolder), ToQString(FoldersTreeTitle));
  // Cleared right after exec returns, since the dialog is a local that dies with this call.
  dialog_ = &dialog;
  dialog.OnInitialized = [this, &dialog] {
    if (!Caption.empty()) dialog.setWindowTitle(ToQString(Caption));
    // Preselection waits until the dialog is on screen; a directory that no longer exists is left
    // unselected.
    if (!directory_.empty() && platform::Files().DirectoryExists(directory_)) dialog.SelectPath(directory_);
    if (OnInitialized) OnInitialized(this, &dialog);
  };
  dialog.OnSelectionChanged = [this, &dialog](const TShellItem* item) {
    std::string path;
    if (Flags.Contains(shbfStatusText)) {
      path = item ? item->FileSystemPath : std::string();
      dialog.SetStatusText(ToQString(path));
    }
    if (OnSelectionChanged) OnSelectionChanged(this, &dialog, item, path);
  };
  dialog.OnValidationFailed = [this, &dialog](const std::string& name) {
    bool cont = true;
    if (OnValidationFailed) OnValidationFailed(this, &dialog, name, cont);
    // Turns the component's continue flag into the dialog's stay-open result: a handler setting
    // cont to false keeps the dialog open.
    return !cont;  // stay open when the handler said not to continue
  };
  const int result = dialog.exec();
  dialog_ = nullptr;
  const std::optional<TShellItem> chosen = dialog.ChosenItem();
  if (result != QDialog::Accepted || !chosen) return false;
  // Items without a file-system path, such as network computers, hand back their display name
  // instead.
  directory_ = chosen->FileSystemPath.empty() ? chosen->DisplayName : chosen->FileSystemPath;
  return true;
}

}  // namespace rudoz::ui
