/*
 * Owner-drawn radio button. Checking one unchecks its direct sibling radio buttons, makes it the
 * only tab stop among them, and fires the click. A user press only ever checks. An OnDrawItem
 * handler, if set, replaces the kit's drawing.
 */
#include "ui/fixed_radio_button.h"

#include <QAction>
#include <QPainter>

namespace rudoz::ui {

TFixedRadioButton::TFixedRadioButton(QWidget* parent) : TFixedButtonControl(parent) {
  resize(113, 17);
  // Starts unchecked, so it is not a tab stop; only a checked button takes Tab focus.
  SetTabStop(false);
}

void TFixedRadioButton::SetChecked(bool on) {
  // Setting the same state again does nothing. Unchecking repaints but fires no click.
  if (on == checked_) return;
  checked_ = on;
  SetTabStop(on);
  update();
  if (!on) return;
  if (parentWidget()) {
    for (auto* sibling : parentWidget()->findChildren<TFixedRadioButton*>(Qt::FindDirectChildrenOnly)) {
      if (sibling == this) continue;
      if (QAction* a = sibling->Action(); a && a->isCheckable()) a->setChecked(false);
      // A sibling set to false returns before its own sibling loop, so unchecking does not
      // recurse.
      sibling->SetChecked(false);
    }
  }
  // Fired after the siblings are cleared, so handlers see a group with only this button checked.
  FireClick();
}

void TFixedRadioButton::UserActivate() { SetChecked(true); }

void TFixedRadioButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  CheckPaintState s = PaintState();
  s.radio = true;
  s.state = checked_ ? cbChecked : cbUnchecked;
  // A handler gets the painter, rectangle and state and draws the whole control itself.
  if (OnDrawItem) {
    OnDrawItem(this, TFixedDrawItem{&painter, rect(), s});
    return;
  }
  PaintCheckControl(painter, *this, Caption(), s);
}

}  // namespace rudoz::ui
