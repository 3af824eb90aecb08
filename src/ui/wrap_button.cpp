/*
 * Paints a push button in two passes: the style draws the button with its caption removed, then
 * the caption is drawn word-wrapped and centred in the contents area.
 */
#include "ui/wrap_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace rudoz::ui {

void TWrapButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  option.text.clear();
  p.drawControl(QStyle::CE_PushButton, option);
  QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
}

}  // namespace rudoz::ui
