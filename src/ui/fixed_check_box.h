#pragma once
// TFixedCheckBox: the kit's owner-drawn check box with its own disabled colour.
#include "ui/fixed_button_control.h"

namespace rudoz::ui {

class TFixedCheckBox : public TFixedButtonControl {
  Q_OBJECT

 public:
  explicit TFixedCheckBox(QWidget* parent = nullptr);

  TCheckBoxState State() const { return state_; }
  // Sends the new state to the window and fires the click unless clicks are disabled.
  void SetState(TCheckBoxState state);
  // True only for the checked state.
  bool Checked() const override { return state_ == cbChecked; }
  void SetChecked(bool on) override { SetState(on ? cbChecked : cbUnchecked); }
  // Unchecked becomes checked, checked becomes unchecked, grayed stays.
  virtual void Toggle();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void UserActivate() override;
  void DialogChar() override;

 private:
  TCheckBoxState state_ = cbUnchecked;
};

}  // namespace rudoz::ui
