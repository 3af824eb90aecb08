#include "ui/bevel.h"

#include <QPainter>

namespace rudoz::ui {

void TBevel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Lowered: the shadow line with the highlight line under it.
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(0, 0, width() - 1, 0);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(0, 1, width() - 1, 1);
}

}  // namespace rudoz::ui
