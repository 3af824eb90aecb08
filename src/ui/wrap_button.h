#pragma once
// TWrapButton: a push button whose caption wraps over several lines, as the platform's
// multi-line button style draws it.
#include <QPushButton>

namespace rudoz::ui {

class TWrapButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace rudoz::ui
