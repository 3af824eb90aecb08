#pragma once
// TErrorMessageViewer: lists the titles of the translated start-up errors, sorted, and shows the
// cause and fix instructions of the one selected.
#include <QDialog>
#include <span>
#include <vector>

#include "dblog/translated_errors.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace rudoz {

namespace ui {
class TBevel;
}

class TErrorMessageViewer : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 532;
  static constexpr int kClientHeight = 399;

  explicit TErrorMessageViewer(QWidget* owner = nullptr);

  // Copies rows 0 to lastIndex of the table (as far as it reaches), lists their titles sorted
  // ignoring letter case, and selects the first.
  void SetDefinitions(std::span<const TTranslatedErrorDefinition> table, int lastIndex);
  // Shows the cause and instructions of the selected title.
  void lbxErrorMessagesClick();

  QLabel* lblErrorMessages;
  QListWidget* lbxErrorMessages;
  QLabel* lblCause;
  QLabel* lblCauseDescription;
  ui::TBevel* bvl;
  QLabel* lblInstructions;
  QPlainTextEdit* memInstructions;
  QPushButton* btnClose;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormResize();

  std::vector<TTranslatedErrorDefinition> FDefinitions;
};

// Shows every translated error in the viewer, modally.
void ShowErrorMessageViewer(QWidget* owner = nullptr);

}  // namespace rudoz
