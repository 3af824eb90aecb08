#pragma once
// The input element types of rich-label markup and the up-down control attached to edits.
#include <QWidget>
#include <string_view>

class QLineEdit;

namespace rudoz::ui {

enum TInputType { itButton, itCheck, itRadio, itEdit, itMemo, itDropdown, itCombo, itLabel, itDate, itTime, itNone };
// The type of a "type" attribute (ignoring case), itNone when unrecognised.
TInputType InputTypeOf(std::string_view name);
// The type's name as the default component names use it ("button", "check", ...).
const char* InputTypeName(TInputType type);
// A modal result name ("mrOk" ... "mrNo", "mrmrRetry" for 4, ignoring case) or number; else 0.
int ModalResultOf(std::string_view text);

// Two arrow buttons that step the number in their associated edit.
class TUpDown : public QWidget {
  Q_OBJECT

 public:
  explicit TUpDown(QWidget* parent = nullptr);
  QLineEdit* Associate() const { return associate_; }
  void SetAssociate(QLineEdit* edit) { associate_ = edit; }
  // Adds delta to the edit's number (0 when it holds none).
  void Step(int delta);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QLineEdit* associate_ = nullptr;
};

}  // namespace rudoz::ui
