/*
 * Shared input and state handling for the owner-drawn check box and radio button. It tracks hover,
 * mouse and space-key presses, hands a completed press to the subclass's UserActivate, and reaches
 * subclasses through DialogChar when the caption's accelerator fires. Subclasses change their
 * state and call FireClick, which emits OnClick and triggers the linked action. PaintState packs
 * hot, pressed, focus and look into one struct for the painting code.
 */
#include "ui/fixed_button_control.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>

#include "ui/kit_settings.h"

namespace rudoz::ui {

TFixedButtonControl::TFixedButtonControl(QWidget* parent) : QWidget(parent) {
  // Hover events drive hot_. Mouse tracking lets mouseMoveEvent update hot_ while the button is
  // held down.
  setAttribute(Qt::WA_Hover, true);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void TFixedButtonControl::SetCaption(const QString& caption) {
  caption_ = caption;
  // The accelerator comes from the caption, so it has to be grabbed again whenever the caption
  // changes.
  UpdateMnemonic();
  update();
}

void TFixedButtonControl::UpdateMnemonic() {
  // The old shortcut is released first so that a caption change never leaves a stale accelerator
  // active. A caption without an ampersand mnemonic leaves shortcutId_ at 0.
  if (shortcutId_ != 0) releaseShortcut(shortcutId_);
  shortcutId_ = 0;
  const QKeySequence mnemonic = QKeySequence::mnemonic(caption_);
  if (!mnemonic.isEmpty()) shortcutId_ = grabShortcut(mnemonic);
}

void TFixedButtonControl::SetAlignment(TLeftRight alignment) {
  alignment_ = alignment;
  update();
}

bool TFixedButtonControl::CTL3D() const { return Ctl3D(this); }
void TFixedButtonControl::SetCTL3D(bool on) { SetCtl3D(this, on); }

void TFixedButtonControl::SetDisabledColor(const QColor& color) {
  disabledColor_ = color;
  update();
}

void TFixedButtonControl::SetAction(QAction* action) {
  action_ = action;
  if (!action) return;
  auto assign = [this] {
    if (!action_) return;
    SetCaption(action_->text());
    setEnabled(action_->isEnabled());
    // Only a checkable action pushes its checked state. SetChecked may fire a click, which
    // triggers the action again.
    if (action_->isCheckable()) SetChecked(action_->isChecked());
  };
  connect(action, &QAction::changed, this, assign);
  assign();
}

CheckPaintState TFixedButtonControl::PaintState() const {
  CheckPaintState s;
  s.hot = hot_;
  // The control looks pressed while the left button is held with the pointer inside, or while
  // space is held. Dragging outside with the button down therefore shows it released.
  s.pressed = (mouseDown_ && hot_) || spaceDown_;
  s.focused = hasFocus();
  s.enabled = isEnabled();
  s.ctl3D = CTL3D();
  s.disabledColor = disabledColor_;
  s.alignment = alignment_;
  return s;
}

void TFixedButtonControl::FireClick() {
  // While clicks are disabled, neither the signal nor the linked action fires, although the state
  // change itself still happens in the subclass.
  if (clicksDisabled_) return;
  emit OnClick();
  // OnClick is emitted before the action triggers, so handlers see the new state first.
  if (action_) action_->trigger();
}

void TFixedButtonControl::DialogChar() { setFocus(Qt::ShortcutFocusReason); }

bool TFixedButtonControl::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Shortcut:
      // Only the id grabbed by UpdateMnemonic counts, and only while enabled. Other shortcuts fall
      // through to QWidget.
      if (static_cast<QShortcutEvent*>(e)->shortcutId() == shortcutId_ && isEnabled()) {
        DialogChar();
        return true;
      }
      break;
    case QEvent::HoverEnter:
      hot_ = true;
      update();
      break;
    case QEvent::HoverLeave:
      hot_ = false;
      update();
      break;
    case QEvent::EnabledChange:
      update();
      break;
    default:
      break;
  }
  return QWidget::event(e);
}

void TFixedButtonControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    mouseDown_ = true;
    // hot_ is recomputed from the press position, so a press is drawn as pressed only if it lands
    // inside.
    hot_ = rect().contains(e->position().toPoint());
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    update();
  }
}

void TFixedButtonControl::mouseMoveEvent(QMouseEvent* e) {
  const bool inside = rect().contains(e->position().toPoint());
  if (inside != hot_) {
    hot_ = inside;
    update();
  }
}

void TFixedButtonControl::mouseReleaseEvent(QMouseEvent* e) {
  // Ignored unless the press also started on this control, so a press begun elsewhere and released
  // here does nothing.
  if (e->button() != Qt::LeftButton || !mouseDown_) return;
  mouseDown_ = false;
  update();
  // Activation needs the release inside the rectangle; releasing outside cancels the press.
  if (rect().contains(e->position().toPoint())) UserActivate();
}

void TFixedButtonControl::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit OnDoubleClick();
  // Treated as a new press afterwards, so the release that follows activates again. A double click
  // thus toggles twice and also emits OnDoubleClick once.
  mousePressEvent(e);
}

void TFixedButtonControl::keyPressEvent(QKeyEvent* e) {
  // Auto-repeat is ignored, so holding space shows the pressed look but activates only once, on
  // release.
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
    spaceDown_ = true;
    update();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TFixedButtonControl::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && spaceDown_) {
    spaceDown_ = false;
    update();
    UserActivate();
    return;
  }
  QWidget::keyReleaseEvent(e);
}

void TFixedButtonControl::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void TFixedButtonControl::focusOutEvent(QFocusEvent* e) {
  // Losing focus while space is held clears the flag, so the later key release no longer activates
  // the control.
  spaceDown_ = false;
  QWidget::focusOutEvent(e);
  update();
}

}  // namespace rudoz::ui
