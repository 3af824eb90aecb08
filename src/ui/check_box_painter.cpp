/*
 * Paints an owner-drawn check box or radio button in one of two ways, chosen by
 * UsesNewStyleControls: through the widget's style, or by hand in the classic look.
 * PaintCheckControl works out the box size and place, draws the box, then draws the caption on the
 * box's open side and, when the control is focused, a focus frame around the caption's bounds.
 * Every state comes from CheckPaintState on each call; nothing is kept between calls.
 */
#include "ui/check_box_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include "ui/kit_settings.h"

namespace rudoz::ui {

namespace {

// The box size of the classic look: the font size scaled by 120 over the screen's pixels per
// inch (96 when the screen reports none).
int ClassicBoxSize(const QWidget& w) {
  // Integer division runs left to right. Example: 8 points at 96 dpi gives 960/96 = 10, then
  // 960/72 = 13, plus 3 makes 16. At 120 dpi the result is 13. It is never below 9.
  int dpi = w.logicalDpiY();
  if (dpi <= 0) dpi = 96;
  // A font sized in pixels reports no point size, so 8 points is assumed.
  const int points = w.font().pointSize() > 0 ? w.font().pointSize() : 8;
  return std::max(9, points * 120 / dpi * 96 / 72 + 3);
}

void PaintClassicBox(QPainter& p, const QRect& box, const CheckPaintState& s, const QPalette& pal) {
  // A box that is disabled or grayed is filled with disabledColor when it is valid, otherwise with
  // the button colour.
  const bool inside = s.enabled && s.state != cbGrayed;
  const QColor fill =
      inside ? pal.color(QPalette::Base) : (s.disabledColor.isValid() ? s.disabledColor : pal.color(QPalette::Button));
  p.save();
  // Only the circle is antialiased, which keeps the square's one-pixel edges sharp.
  p.setRenderHint(QPainter::Antialiasing, s.radio);
  if (s.radio) {
    p.setBrush(fill);
    p.setPen(s.ctl3D ? pal.color(QPalette::Dark) : pal.color(QPalette::WindowText));
    // The rectangle is shrunk by one pixel so that the pen stays inside the box.
    p.drawEllipse(box.adjusted(0, 0, -1, -1));
    if (s.state == cbChecked) {
      p.setBrush(s.enabled ? pal.color(QPalette::WindowText) : pal.color(QPalette::Dark));
      p.setPen(Qt::NoPen);
      // The dot is inset by 30% on each side, leaving 40% of the box. A 16-pixel box gets a dot of
      // about 6.4 pixels.
      p.drawEllipse(
          QRectF(box).adjusted(box.width() * 0.3, box.height() * 0.3, -box.width() * 0.3, -box.height() * 0.3));
    }
  } else {
    p.fillRect(box, fill);
    if (s.ctl3D) {
      // Sunken edge: shadow at top and left, highlight at bottom and right.
      p.setPen(pal.color(QPalette::Dark));
      p.drawLine(box.topLeft(), box.topRight());
      p.drawLine(box.topLeft(), box.bottomLeft());
      p.setPen(pal.color(QPalette::Shadow));
      p.drawLine(box.topLeft() + QPoint(1, 1), box.topRight() + QPoint(-1, 1));
      p.drawLine(box.topLeft() + QPoint(1, 1), box.bottomLeft() + QPoint(1, -1));
      p.setPen(pal.color(QPalette::Light));
      p.drawLine(box.bottomLeft(), box.bottomRight());
      p.drawLine(box.topRight(), box.bottomRight());
    } else {
      p.setPen(pal.color(QPalette::WindowText));
      p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    // A grayed box also gets the tick, drawn in the dark colour, which is also used when the box
    // is disabled.
    if (s.state != cbUnchecked) {
      QPainterPath tick;
      const QRectF r =
          QRectF(box).adjusted(box.width() * 0.22, box.height() * 0.25, -box.width() * 0.22, -box.height() * 0.25);
      tick.moveTo(r.left(), r.center().y());
      tick.lineTo(r.left() + r.width() * 0.38, r.bottom());
      tick.lineTo(r.right(), r.top());
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(QPen(s.enabled && s.state == cbChecked ? pal.color(QPalette::WindowText) : pal.color(QPalette::Dark),
                    std::max(1.5, box.width() / 7.0)));
      p.setBrush(Qt::NoBrush);
      p.drawPath(tick);
    }
  }
  p.restore();
}

}  // namespace

void PaintCheckControl(QPainter& p, QWidget& w, const QString& caption, const CheckPaintState& s) {
  const QPalette& pal = w.palette();
  const QRect all = w.rect();
  int boxSize;
  if (UsesNewStyleControls()) {
    boxSize =
        w.style()->pixelMetric(s.radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, &w);
  } else {
    boxSize = ClassicBoxSize(w);
  }
  // When the caption is on the right, the box sits at the left edge; otherwise it sits against the
  // right edge.
  const int boxLeft = s.alignment == taRightJustify ? all.left() : all.right() - boxSize + 1;
  // The box is centred vertically. Example: a height of 20 with a box of 13 puts the box 3 pixels
  // down.
  const QRect box(boxLeft, all.top() + (all.height() - boxSize) / 2, boxSize, boxSize);

  if (UsesNewStyleControls()) {
    QStyleOptionButton opt;
    opt.initFrom(&w);
    opt.rect = box;
    // The flags initFrom copied from the widget are cleared, so only the hot, pressed, enabled and
    // checked values of s reach the style.
    opt.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_Enabled | QStyle::State_On |
                   QStyle::State_Off | QStyle::State_NoChange);
    // Normal, hot, pressed or disabled (the grayed state draws disabled too).
    if (s.enabled && s.state != cbGrayed) {
      opt.state |= QStyle::State_Enabled;
      if (s.hot) opt.state |= QStyle::State_MouseOver;
      if (s.pressed) opt.state |= QStyle::State_Sunken;
    }
    // Grayed is drawn as checked but without State_Enabled; State_NoChange is never set.
    opt.state |= s.state == cbUnchecked ? QStyle::State_Off : QStyle::State_On;
    w.style()->drawPrimitive(s.radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &opt, &p, &w);
  } else {
    PaintClassicBox(p, box, s, pal);
  }

  if (caption.isEmpty()) return;
  constexpr int kGap = 4;
  // The caption area starts 4 pixels beyond the box. Example: a box ending at x 15 puts the text
  // at x 20.
  QRect textArea = s.alignment == taRightJustify
                       ? QRect(box.right() + 1 + kGap, all.top(), all.right() - box.right() - kGap, all.height())
                       : QRect(all.left(), all.top(), box.left() - kGap - all.left(), all.height());
  const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic | Qt::TextSingleLine;
  // The caption's bounds are clipped to its area and used only to place the focus frame.
  const QRect textRect = p.fontMetrics().boundingRect(textArea, flags, caption).intersected(textArea);
  p.setFont(w.font());
  if (s.enabled) {
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(textArea, flags, caption);
  } else {
    // Embossed: the highlight colour one pixel down and right, then grey.
    p.setPen(pal.color(QPalette::Light));
    // The light copy, one pixel down and right, shows under the dark text as an embossed edge.
    p.drawText(textArea.translated(1, 1), flags, caption);
    p.setPen(pal.color(QPalette::Dark));
    p.drawText(textArea, flags, caption);
  }
  if (s.focused) {
    QStyleOptionFocusRect focus;
    focus.initFrom(&w);
    // The frame is one pixel wider than the text on each side.
    focus.rect = textRect.adjusted(-1, 0, 1, 0);
    w.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, &w);
  }
}

}  // namespace rudoz::ui
