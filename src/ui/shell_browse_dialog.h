#pragma once
// The browser window of TShellBrowseForFolder: a tree of the workstation's namespace (desktop,
// drives and folders, the network neighbourhood's computers) with optional status text and
// edit box.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "ui/shell_browse_for_folder.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace rudoz::ui {

class TShellBrowseDialog : public QDialog {
  Q_OBJECT

 public:
  TShellBrowseDialog(QWidget* owner, const TShellBrowseForFolderFlags& flags, int rootCsidl, const QString& title);

  // Selects the folder at a file-system path; false when no such folder is in the tree.
  bool SelectPath(const std::string& path);
  void SetStatusText(const QString& text);
  // The item chosen when the dialog was accepted.
  std::optional<TShellItem> ChosenItem() const { return chosen_; }
  std::optional<TShellItem> SelectedItem() const;

  std::function<void()> OnInitialized;
  std::function<void(const TShellItem* item)> OnSelectionChanged;
  // The typed name names nothing; returns true to keep the dialog open.
  std::function<bool(const std::string& name)> OnValidationFailed;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const TShellItem& item);
  void Populate(QTreeWidgetItem* item);
  void BuildTree(int rootCsidl);
  void CurrentChanged();
  void OkClicked();
  bool Selectable(const TShellItem& item) const;
  static TShellItem ItemOf(const QTreeWidgetItem* item);
  QTreeWidgetItem* FindByName(const std::string& name) const;

  TShellBrowseForFolderFlags flags_;
  QLabel* lblTitle_;
  QLabel* lblStatus_ = nullptr;
  QLineEdit* ebxName_ = nullptr;
  QTreeWidget* tvFolders_;
  QPushButton* btnOK_;
  QPushButton* btnCancel_;
  bool initialized_ = false;
  std::optional<TShellItem> chosen_;
};

}  // namespace rudoz::ui
