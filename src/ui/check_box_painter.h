#pragma once
// The drawing shared by the kit's owner-drawn check box and radio button: the box or circle in
// its state, and the caption beside it.
#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace rudoz::ui {

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TLeftRight { taLeftJustify, taRightJustify };

struct CheckPaintState {
  bool radio = false;
  TCheckBoxState state = cbUnchecked;
  bool hot = false;
  bool pressed = false;
  bool focused = false;
  bool enabled = true;
  bool ctl3D = true;
  QColor disabledColor;                   // invalid: none
  TLeftRight alignment = taRightJustify;  // the caption right of the box
};

// Paints the control into its whole rectangle.
void PaintCheckControl(QPainter& painter, QWidget& widget, const QString& caption, const CheckPaintState& s);

}  // namespace rudoz::ui
