/*
 * Builds a folder-browser dialog whose tree is filled lazily: each node keeps its kind, path and a
 * populated mark in item data roles, and Populate adds its children the first time the node is
 * expanded or walked. BuildTree picks the top node from the root number, and CurrentChanged keeps
 * the OK button, edit box and selection callback in step with the current node. OkClicked resolves
 * a typed name first by searching the tree, then through SelectPath, before accepting. SelectPath
 * walks from My Computer down a path's components, populating each level on the way. Owner
 * callbacks for selection fire only after showEvent's deferred initialization.
 */
#include "ui/shell_browse_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ignore_case.h"
#include "platform/platform.h"
#include "ui/form_font.h"
#include "ui/qt_text.h"

namespace rudoz::ui {

namespace {

// Item data roles holding the TShellItem kind, the file-system path and whether children have been
// added; the display name lives in the item text.
constexpr int kKindRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kPopulatedRole = Qt::UserRole + 2;

using platform::EqualsIgnoreCase;

std::string WithDelimiter(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

}  // namespace

TShellBrowseDialog::TShellBrowseDialog(QWidget* owner, const TShellBrowseForFolderFlags& flags, int rootCsidl,
                                       const QString& title)
    : QDialog(owner), flags_(flags) {
  setObjectName(QStringLiteral("ShellBrowseDialog"));
  setWindowTitle(QStringLiteral("Browse For Folder"));
  setFont(FormFont());
  auto* layout = new QVBoxLayout(this);
  lblTitle_ = new QLabel(title, this);
  lblTitle_->setObjectName(QStringLiteral("lblTitle"));
  lblTitle_->setWordWrap(true);
  layout->addWidget(lblTitle_);
  // Optional widgets exist only when their flag is set and stay null otherwise, so later code
  // checks lblStatus_ and ebxName_ before using them.
  if (flags.Contains(shbfStatusText)) {
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(lblStatus_);
  }
  tvFolders_ = new QTreeWidget(this);
  tvFolders_->setObjectName(QStringLiteral("tvFolders"));
  tvFolders_->setHeaderHidden(true);
  // Stretch factor 1 gives the tree all the spare height.
  layout->addWidget(tvFolders_, 1);
  if (flags.Contains(shbfEditBox)) {
    ebxName_ = new QLineEdit(this);
    ebxName_->setObjectName(QStringLiteral("ebxName"));
    layout->addWidget(ebxName_);
  }
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  btnOK_ = new QPushButton(QStringLiteral("OK"), this);
  btnOK_->setObjectName(QStringLiteral("btnOK"));
  btnOK_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);
  buttons->addStretch(1);  // centred, as the platform's dialogs place their buttons
  layout->addLayout(buttons);
  // The new dialog style can be resized; the old one keeps its size.
  if (flags.Contains(shbfNewDialogStyle))
    resize(320, 400);
  else
    setFixedSize(300, 360);

  // Children are listed only when a node opens, so a drive's contents are not read until the user
  // expands it.
  connect(tvFolders_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Populate(item); });
  connect(tvFolders_, &QTreeWidget::currentItemChanged, this, &TShellBrowseDialog::CurrentChanged);
  connect(btnOK_, &QPushButton::clicked, this, &TShellBrowseDialog::OkClicked);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
  BuildTree(rootCsidl);
  // Runs once more so the OK button and edit box reflect the top node; the selection callback
  // stays silent because initialized_ is still false.
  CurrentChanged();
}

// Rebuilds a TShellItem from a node's text and data roles, the reverse of AddItem.
TShellItem TShellBrowseDialog::ItemOf(const QTreeWidgetItem* item) {
  TShellItem out;
  out.Kind = static_cast<TShellItem::TKind>(item->data(0, kKindRole).toInt());
  out.DisplayName = FromQString(item->text(0));
  out.FileSystemPath = FromQString(item->data(0, kPathRole).toString());
  return out;
}

QTreeWidgetItem* TShellBrowseDialog::AddItem(QTreeWidgetItem* parent, const TShellItem& item) {
  // A null parent makes a top-level node.
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvFolders_);
  node->setText(0, ToQString(item.DisplayName));
  node->setData(0, kKindRole, static_cast<int>(item.Kind));
  node->setData(0, kPathRole, ToQString(item.FileSystemPath));
  node->setData(0, kPopulatedRole, false);
  // Computers and files never get children, so they show no expand arrow; every other kind shows
  // one until Populate finds it empty.
  const bool container = item.Kind != TShellItem::siComputer && item.Kind != TShellItem::siFile;
  node->setChildIndicatorPolicy(container ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
  return node;
}

void TShellBrowseDialog::Populate(QTreeWidgetItem* node) {
  // The mark is set before listing so each node is filled only once, whether it is expanded again
  // or walked by SelectPath.
  if (node->data(0, kPopulatedRole).toBool()) return;
  node->setData(0, kPopulatedRole, true);
  const TShellItem item = ItemOf(node);
  platform::IFileSystem& files = platform::Files();
  switch (item.Kind) {
    case TShellItem::siDesktop:
      AddItem(node, {TShellItem::siMyComputer, "My Computer", ""});
      AddItem(node, {TShellItem::siNetwork, "My Network Places", ""});
      break;
    case TShellItem::siMyComputer:
      // Probes each drive letter's root; only existing roots appear, e.g. drive C becomes a node
      // named (C:) with path C:\.
      for (char drive = 'A'; drive <= 'Z'; ++drive) {
        const std::string root = std::string(1, drive) + ":\\";
        if (files.DirectoryExists(root)) AddItem(node, {TShellItem::siDrive, "(" + std::string(1, drive) + ":)", root});
      }
      break;
    case TShellItem::siNetwork:
      // Computers below the domain level are what the browser lists.
      for (const std::string& computer : platform::Shell().NetworkComputers())
        AddItem(node, {TShellItem::siComputer, computer, ""});
      break;
    case TShellItem::siDrive:
    case TShellItem::siFolder: {
      const std::string dir = WithDelimiter(item.FileSystemPath);
      // Subfolders always appear, plain files only with shbdBrowseIncludeFiles, each with its full
      // path built from dir.
      for (const platform::FindData& entry : files.FindFiles(dir + "*")) {
        if (entry.isDirectory)
          AddItem(node, {TShellItem::siFolder, entry.name, dir + entry.name});
        else if (flags_.Contains(shbdBrowseIncludeFiles))
          AddItem(node, {TShellItem::siFile, entry.name, dir + entry.name});
      }
      break;
    }
    case TShellItem::siComputer:
    case TShellItem::siFile:
      break;
  }
  // Drops the expand arrow once listing found nothing to show.
  if (node->childCount() == 0) node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void TShellBrowseDialog::BuildTree(int rootCsidl) {
  QTreeWidgetItem* top = nullptr;
  std::string folder;
  // The network root numbers start at My Network Places, 17 at My Computer, and any other positive
  // number at its special folder when the shell resolves it to an existing directory.
  if (rootCsidl == platform::CSIDL_NETWORK || rootCsidl == 19) {
    top = AddItem(nullptr, {TShellItem::siNetwork, "My Network Places", ""});
  } else if (rootCsidl == 17) {
    top = AddItem(nullptr, {TShellItem::siMyComputer, "My Computer", ""});
  } else if (rootCsidl > 0 && platform::Shell().GetSpecialFolderPath(rootCsidl, folder) &&
             platform::Files().DirectoryExists(folder)) {
    // Searches for the last backslash before the final character, so C:\Data\Docs names its node
    // Docs; a folder of two or fewer characters searches from the start.
    const std::size_t cut = folder.find_last_of('\\', folder.size() >= 2 ? folder.size() - 2 : 0);
    top = AddItem(nullptr, {TShellItem::siFolder, cut == std::string::npos ? folder : folder.substr(cut + 1), folder});
  } else {
    // The desktop, also when the shell cannot locate the chosen root.
    top = AddItem(nullptr, {TShellItem::siDesktop, "Desktop", ""});
  }
  // The top node is filled and opened at once so the tree is not empty when shown.
  Populate(top);
  top->setExpanded(true);
  tvFolders_->setCurrentItem(top);
}

// The first matching flag decides: browsing for computers allows only computer nodes, printer
// browsing allows nothing, and shbfReturnOnlyFSDirs needs a path and excludes files; otherwise any
// item is selectable.
bool TShellBrowseDialog::Selectable(const TShellItem& item) const {
  if (flags_.Contains(shbfBrowseForComputer)) return item.Kind == TShellItem::siComputer;
  if (flags_.Contains(shbfBrowseForPrinter)) return false;  // the workstation has no printers to offer
  if (flags_.Contains(shbfReturnOnlyFSDirs)) return !item.FileSystemPath.empty() && item.Kind != TShellItem::siFile;
  return true;
}

std::optional<TShellItem> TShellBrowseDialog::SelectedItem() const {
  const QTreeWidgetItem* current = tvFolders_->currentItem();
  if (!current) return std::nullopt;
  return ItemOf(current);
}

void TShellBrowseDialog::CurrentChanged() {
  const std::optional<TShellItem> item = SelectedItem();
  // OK is disabled when nothing is current or the current item is not selectable.
  btnOK_->setEnabled(item && Selectable(*item));
  // The edit box mirrors the current display name, which OkClicked compares against to tell a
  // typed name from an untouched box.
  if (ebxName_ && item) ebxName_->setText(ToQString(item->DisplayName));
  // Stays silent until the dialog has finished opening, so building the tree in the constructor
  // raises no selection events.
  if (initialized_ && OnSelectionChanged && item) OnSelectionChanged(&*item);
}

void TShellBrowseDialog::SetStatusText(const QString& text) {
  if (lblStatus_) lblStatus_->setText(text);
}

QTreeWidgetItem* TShellBrowseDialog::FindByName(const std::string& name) const {
  // A typed name: a folder path, or a name shown in the tree (computers included).
  if (name.empty()) return nullptr;
  // Depth-first over the nodes already created, so unpopulated branches are not searched; the
  // first match by display name or path, ignoring case, wins.
  for (QTreeWidgetItemIterator it(tvFolders_); *it; ++it) {
    const TShellItem item = ItemOf(*it);
    if (EqualsIgnoreCase(item.DisplayName, name) ||
        (!item.FileSystemPath.empty() && EqualsIgnoreCase(item.FileSystemPath, name)))
      return *it;
  }
  return nullptr;
}

void TShellBrowseDialog::OkClicked() {
  if (ebxName_) {
    const std::string typed = FromQString(ebxName_->text());
    const std::optional<TShellItem> current = SelectedItem();
    // Only text differing from the current item's name counts as typed; an untouched box keeps the
    // tree's selection.
    if (!current || !EqualsIgnoreCase(current->DisplayName, typed)) {
      QTreeWidgetItem* found = FindByName(typed);
      // Falls back to walking a file-system path, which also populates levels not yet opened.
      if (!found && SelectPath(typed)) found = tvFolders_->currentItem();
      // Without shbfValidate a name that matches nothing is ignored and the tree's current item is
      // used.
      if (!found) {
        if (flags_.Contains(shbfValidate)) {
          // When the callback returns true the dialog stays open unchanged; without a callback, or
          // when it returns false, the dialog closes rejected.
          if (OnValidationFailed && OnValidationFailed(typed)) return;  // stay open
          // Closed on an invalid name: nothing was chosen.
          reject();
          return;
        }
      } else {
        tvFolders_->setCurrentItem(found);
      }
    }
  }
  const std::optional<TShellItem> item = SelectedItem();
  // An unselectable current item leaves the dialog open and chosen_ empty.
  if (!item || !Selectable(*item)) return;
  // Set before accept so ChosenItem holds the result once exec returns.
  chosen_ = item;
  accept();
}

bool TShellBrowseDialog::SelectPath(const std::string& path) {
  // Fails at once for an empty path or a directory that does not exist.
  if (path.empty() || !platform::Files().DirectoryExists(path)) return false;
  // Walk from the drive down, opening each level as it is reached.
  std::string rest = path;
  // Forward slashes become backslashes so C:/Data is walked the same way as C:\Data.
  for (char& c : rest)
    if (c == '/') c = '\\';
  // The drive, below My Computer (itself below the desktop when the tree starts there).
  QTreeWidgetItem* computer = nullptr;
  // My Computer is looked for as a top node and among the desktop's children; a tree rooted at the
  // network or at a special folder has neither, so the walk fails.
  for (int i = 0; i < tvFolders_->topLevelItemCount() && !computer; ++i) {
    QTreeWidgetItem* top = tvFolders_->topLevelItem(i);
    if (ItemOf(top).Kind == TShellItem::siMyComputer) computer = top;
    if (ItemOf(top).Kind != TShellItem::siDesktop) continue;
    Populate(top);
    for (int j = 0; j < top->childCount(); ++j)
      if (ItemOf(top->child(j)).Kind == TShellItem::siMyComputer) computer = top->child(j);
  }
  if (!computer) return false;
  Populate(computer);
  QTreeWidgetItem* node = nullptr;
  for (int i = 0; i < computer->childCount(); ++i)
    if (rest.size() >= 2 && EqualsIgnoreCase(ItemOf(computer->child(i)).FileSystemPath.substr(0, 2), rest.substr(0, 2)))
      node = computer->child(i);
  if (!node) return false;
  // Components start after the drive's three characters, so C:\Data\Docs yields Data then Docs;
  // empty pieces from doubled or trailing backslashes are skipped.
  std::size_t pos = 3;
  while (pos < rest.size()) {
    const std::size_t next = rest.find('\\', pos);
    const std::string part = rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    pos = next == std::string::npos ? rest.size() : next + 1;
    if (part.empty()) continue;
    Populate(node);
    QTreeWidgetItem* child = nullptr;
    for (int i = 0; i < node->childCount(); ++i)
      if (EqualsIgnoreCase(FromQString(node->child(i)->text(0)), part)) child = node->child(i);
    if (!child) return false;
    node->setExpanded(true);
    node = child;
  }
  // Opens every ancestor up to the top node, including My Computer and the desktop, which the walk
  // itself did not expand.
  for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
  tvFolders_->setCurrentItem(node);
  return true;
}

void TShellBrowseDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later shows after initialization do nothing.
  if (initialized_) return;
  // The dialog has opened: tell the owner once the window is on screen.
  QTimer::singleShot(0, this, [this] {
    initialized_ = true;
    if (OnInitialized) OnInitialized();
  });
}

}  // namespace rudoz::ui
