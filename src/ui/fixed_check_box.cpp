/*
 * Owner-drawn check box with three states. A user press or the caption's accelerator calls Toggle,
 * which moves between checked and unchecked through SetState. SetState repaints and fires the
 * click only when the state really changes.
 */
#include "ui/fixed_check_box.h"

#include <QPainter>

namespace rudoz::ui {

// Default size of 97 by 17 pixels.
TFixedCheckBox::TFixedCheckBox(QWidget* parent) : TFixedButtonControl(parent) { resize(97, 17); }

void TFixedCheckBox::SetState(TCheckBoxState state) {
  // Setting the current state again does nothing and fires no click.
  if (state == state_) return;
  state_ = state;
  update();
  FireClick();
}

void TFixedCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked:
      SetState(cbChecked);
      break;
    case cbChecked:
      SetState(cbUnchecked);
      break;
    // Grayed is left alone, so a user press on a grayed box changes nothing.
    case cbGrayed:
      break;
  }
}

void TFixedCheckBox::UserActivate() { Toggle(); }

void TFixedCheckBox::DialogChar() {
  TFixedButtonControl::DialogChar();
  // The accelerator both focuses the box and toggles it, unlike the base class, which only
  // focuses.
  Toggle();
}

void TFixedCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  CheckPaintState s = PaintState();
  s.radio = false;
  s.state = state_;
  PaintCheckControl(painter, *this, Caption(), s);
}

}  // namespace rudoz::ui
