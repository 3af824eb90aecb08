#pragma once
// The product's own message box: a form built at run time from a TKVMessageDlgInfo, laid out in
// dialog units of the system's message font (icon, headings and paragraphs as rich labels, the
// support link, the don't-show check box, up to five buttons and Help), shown modally.
#include <QDialog>
#include <cstdint>

#include "messages/message_dlg_info.h"
#include "ui/fixed_bit_btn.h"

namespace rudoz::ui {
class TFixedCheckBox;
}

namespace rudoz::messages {

// The kit's form base for forms made without a stored form description: its font is the
// system's message font.
class TDFMIndependentForm : public QDialog {
  Q_OBJECT

 public:
  explicit TDFMIndependentForm(QWidget* owner = nullptr);
};

// The message form's buttons: the kit's bitmap button without behaviour of its own.
class TKVMessageBitBtn : public ui::TFixedBitBtn {
  Q_OBJECT

 public:
  using ui::TFixedBitBtn::TFixedBitBtn;
};

class TKVMessageForm : public TDFMIndependentForm {
  Q_OBJECT

 public:
  explicit TKVMessageForm(QWidget* owner = nullptr);

  std::int32_t FCode = 0;
  bool FShowCode = false;
  ui::TFixedCheckBox* FDontShowCheckBox = nullptr;

  // With FShowCode and a code of 0 or more: the caption followed by ": " and the code, once.
  void UpdateCaption();
  // Negative: no help (F1 is ignored).
  std::int32_t HelpContext() const { return helpContext_; }
  void SetHelpContext(std::int32_t context) { helpContext_ = context; }
  // The Help button's click and F1: the application's help with the form's help context.
  void HelpButtonClick();

 protected:
  // Esc closes the form only through a cancel button; closing the window gives Cancel.
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::int32_t helpContext_ = -1;
  bool codeShown_ = false;
};

// Standard captions and glyph resources of modal results ("" and 0 for others).
const char* StandardCaption(int modalResult);
int ButtonGlyphId(int modalResult);

// Builds the form, laid out (not shown).
TKVMessageForm* CreateMessageForm(const TKVMessageDlgInfo& info);
// Shows the message box modally and returns its modal result; CheckBoxChecked receives the
// check box's state when there was one.
int ShowMessageDlgInfo(TKVMessageDlgInfo& info);

}  // namespace rudoz::messages
