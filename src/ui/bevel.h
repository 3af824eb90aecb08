#pragma once
// TBevel: an etched line along the top edge of its rectangle, separating parts of a form.
#include <QWidget>

namespace rudoz::ui {

class TBevel : public QWidget {
  Q_OBJECT
 public:
  explicit TBevel(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace rudoz::ui
