#pragma once
// The common ground of the kit's owner-drawn check box and radio button: caption with its
// accelerator, alignment, 3-D look, disabled colour, hot and pressed tracking, the click event
// and an optional linked action.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include "ui/check_box_painter.h"

class QAction;

namespace rudoz::ui {

class TFixedButtonControl : public QWidget {
  Q_OBJECT

 public:
  explicit TFixedButtonControl(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight alignment);
  bool CTL3D() const;
  void SetCTL3D(bool on);
  QColor DisabledColor() const { return disabledColor_; }  // invalid: none
  void SetDisabledColor(const QColor& color);
  bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
  void SetTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }

  // While set, changing the state fires no click.
  bool ClicksDisabled() const { return clicksDisabled_; }
  void SetClicksDisabled(bool on) { clicksDisabled_ = on; }

  QAction* Action() const { return action_; }
  virtual void SetAction(QAction* action);

  virtual bool Checked() const = 0;
  virtual void SetChecked(bool on) = 0;

 signals:
  void OnClick();
  void OnDoubleClick();

 protected:
  // The user pressed the control (mouse release inside, space key).
  virtual void UserActivate() = 0;
  // The caption's accelerator was pressed.
  virtual void DialogChar();
  CheckPaintState PaintState() const;
  void FireClick();

  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void UpdateMnemonic();

  QString caption_;
  TLeftRight alignment_ = taRightJustify;
  QColor disabledColor_;
  bool clicksDisabled_ = false;
  bool hot_ = false;
  bool mouseDown_ = false;
  bool spaceDown_ = false;
  int shortcutId_ = 0;
  QPointer<QAction> action_;
};

}  // namespace rudoz::ui
