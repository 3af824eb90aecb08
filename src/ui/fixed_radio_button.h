#pragma once
// TFixedRadioButton: the kit's owner-drawn radio button. Checking it unchecks its sibling radio
// buttons; a handler can draw it instead of the kit.
#include <functional>

#include "ui/fixed_button_control.h"

namespace rudoz::ui {

class TFixedRadioButton;

// What a draw handler is given: the painter, the control's rectangle and its state.
struct TFixedDrawItem {
  QPainter* Painter;
  QRect Rect;
  CheckPaintState State;
};
using TOnFixedDrawItem = std::function<void(TFixedRadioButton* sender, const TFixedDrawItem& di)>;

class TFixedRadioButton : public TFixedButtonControl {
  Q_OBJECT

 public:
  explicit TFixedRadioButton(QWidget* parent = nullptr);

  bool Checked() const override { return checked_; }
  // Checking unchecks every sibling TFixedRadioButton (and clears a sibling's linked action
  // first), sets the tab stop to the checked state and fires the click.
  void SetChecked(bool on) override;

  TOnFixedDrawItem OnDrawItem;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void UserActivate() override;

 private:
  bool checked_ = false;
};

}  // namespace rudoz::ui
