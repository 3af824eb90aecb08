#pragma once
// TShellBrowseForFolder: a non-visual component that shows the shell's folder and computer
// browser as a modal dialog and gives back the item chosen. The browser shows the workstation's
// drives and folders and the computers of its network neighbourhood.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class QDialog;
class QWidget;

namespace rudoz::ui {

// Dialog options, each standing for the shell's browse option value (BIF_...). The names are
// kept as form files store them ("shbd" in shbdBrowseIncludeFiles included).
enum TShellBrowseForFolderFlag {
  shbfReturnOnlyFSDirs,
  shbfDontGoBelowDomain,
  shbfStatusText,
  shbfReturnFSAncestors,
  shbfEditBox,
  shbfValidate,
  shbfNewDialogStyle,
  shbfBrowseIncludeURLs,
  shbfUAHint,
  shbfNoNewFolderButton,
  shbfNoTranslateTargets,
  shbfBrowseForComputer,
  shbfBrowseForPrinter,
  shbdBrowseIncludeFiles,
  shbfShareable,
};

// A set of flags.
class TShellBrowseForFolderFlags {
 public:
  TShellBrowseForFolderFlags() = default;
  TShellBrowseForFolderFlags(std::initializer_list<TShellBrowseForFolderFlag> flags) {
    for (auto f : flags) Include(f);
  }
  bool Contains(TShellBrowseForFolderFlag f) const { return (bits_ >> f) & 1u; }
  void Include(TShellBrowseForFolderFlag f) { bits_ |= 1u << f; }
  void Exclude(TShellBrowseForFolderFlag f) { bits_ &= ~(1u << f); }
  bool operator==(const TShellBrowseForFolderFlags&) const = default;

 private:
  std::uint32_t bits_ = 0;
};

// The shell's browse option value of a flag, and the OR of a set's values.
std::uint32_t BrowseInfoFlag(TShellBrowseForFolderFlag flag);
std::uint32_t BrowseInfoFlags(const TShellBrowseForFolderFlags& flags);

// Where the tree starts, each standing for a shell special folder (CSIDL).
enum TShellFolders {
  shfDesktop,
  shfDesktopExpanded,
  shfPrograms,
  shfControlPanel,
  shfPrinters,
  shfPersonal,
  shfFavorites,
  shfStartup,
  shfRecent,
  shfSendto,
  shfRecycleBin,
  shfStartMenu,
  shfDesktopDirectory,
  shfMyComputer,
  shfNetwork,
  shfNetworkNeighborhood,
  shfFonts,
  shfTemplates,
};

// The special folder number of a root; -1 for shfDesktopExpanded (no root: the whole namespace).
int ShellFolderCsidl(TShellFolders folder);

// An item of the browser: its display name and, for drives and folders, its file-system path.
struct TShellItem {
  enum TKind { siDesktop, siMyComputer, siDrive, siFolder, siFile, siNetwork, siComputer };
  TKind Kind = siDesktop;
  std::string DisplayName;
  std::string FileSystemPath;  // empty when the shell can give none
};

class TShellBrowseForFolder : public QObject {
  Q_OBJECT

 public:
  explicit TShellBrowseForFolder(QObject* owner = nullptr);
  ~TShellBrowseForFolder() override;

  std::string Caption;           // window title, applied when the dialog has opened
  std::string FoldersTreeTitle;  // text above the tree
  TShellBrowseForFolderFlags Flags{shbfReturnOnlyFSDirs, shbfNewDialogStyle};
  TShellFolders RootFolder = shfDesktopExpanded;
  QPointer<QWidget> OwnerHandle;  // owner window; none by default

  // Before the dialog: the item to preselect; after it: the item chosen. Setting it while the
  // dialog is open also moves the dialog's selection.
  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& directory);

  // The dialog while it is open, else null.
  QDialog* DialogHandle() const;

  std::function<void(TShellBrowseForFolder* sender, QDialog* dialog)> OnInitialized;
  // directory is the item's file-system path when shbfStatusText is set, else empty.
  std::function<void(TShellBrowseForFolder* sender, QDialog* dialog, const TShellItem* item,
                     const std::string& directory)>
      OnSelectionChanged;
  // Continue comes preset to true (close the dialog); a handler sets it to false to stay open.
  std::function<void(TShellBrowseForFolder* sender, QDialog* dialog, const std::string& invalidName, bool& cont)>
      OnValidationFailed;

  // Shows the dialog modally; true when the user chose an item (then Directory holds it).
  bool Execute();
  bool Execute(QWidget* owner);

 private:
  std::string directory_;
  class TShellBrowseDialog* dialog_ = nullptr;
};

}  // namespace rudoz::ui
