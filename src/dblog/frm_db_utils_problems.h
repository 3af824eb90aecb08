#pragma once
// TfrmDBUtilsProblems: the simple text viewer window, used for the database server's log and
// for fix instructions: an upper label, a read-only text box, a lower label and a close button.
#include <QDialog>
#include <string>

#include "dblog/text_file.h"

class QLabel;
class QPlainTextEdit;

namespace rudoz {

namespace ui {
class TKVPOSBitBtn;
}

class TfrmDBUtilsProblems : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 514;
  static constexpr int kClientHeight = 371;

  explicit TfrmDBUtilsProblems(QWidget* owner = nullptr);

  void SetUpperLabel(const std::string& text);
  void SetLowerLabel(const std::string& text);
  void SetLines(const TStringList& lines);

  QLabel* lblInfo;
  QPlainTextEdit* memProblems;
  QLabel* lblContact;
  ui::TKVPOSBitBtn* btnClose;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormResize();
};

// Shows lines in the text viewer, modally. An empty caption or label text keeps the window's
// own text. The owner is the application's main window when none is given.
void ShowTextViewer(const TStringList& lines, const std::string& caption, const std::string& upperLabel,
                    const std::string& lowerLabel, QWidget* owner = nullptr);

}  // namespace rudoz
