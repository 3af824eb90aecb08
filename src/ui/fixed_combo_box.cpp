/*
 * Combo box that paints a placeholder text while nothing is entered or selected. Its palette can
 * be swapped for a grey look while disabled, and on systems without new-style controls it draws
 * its own flat frame. An editable box paints the placeholder through an event filter on its line
 * edit; a drop-down list paints it in paintEvent. TFixedComboBoxStrings adds items through the box
 * and turns a refusal into an EOutOfResources.
 */
#include "ui/fixed_combo_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "ui/kit_settings.h"

namespace rudoz::ui {

int TFixedComboBoxStrings::Count() const { return combo_.count(); }

QString TFixedComboBoxStrings::Get(int index) const {
  if (index < 0 || index >= combo_.count()) return {};
  return combo_.itemText(index);
}

int TFixedComboBoxStrings::Add(const QString& item) {
  const int before = combo_.count();
  // Refused up front when the box is already at maxCount, and afterwards if the count did not grow
  // by exactly one.
  if (before >= combo_.maxCount()) throw EOutOfResources("Unable to insert a line");
  combo_.addItem(item);
  if (combo_.count() != before + 1) throw EOutOfResources("Unable to insert a line");
  // The count before adding is the new item's index: with 3 items, Add returns 3.
  return before;
}

void TFixedComboBoxStrings::Insert(int index, const QString& item) {
  const int before = combo_.count();
  // Index may equal the count, which appends. A negative or larger index is reported with the same
  // out-of-resources error.
  if (index < 0 || index > before || before >= combo_.maxCount()) throw EOutOfResources("Unable to insert a line");
  combo_.insertItem(index, item);
  if (combo_.count() != before + 1) throw EOutOfResources("Unable to insert a line");
}

TFixedComboBox::TFixedComboBox(QWidget* parent) : QComboBox(parent), items_(*this) {
  // The placeholder defaults to the palette's disabled text colour.
  emptyTextColor_ = palette().color(QPalette::Disabled, QPalette::Text);
  ApplyFlatLook();
}

void TFixedComboBox::SetStyle(TComboBoxStyle style) {
  setEditable(style == csDropDown);
  // Only csDropDown has a line edit. The filter lets the placeholder be painted over the edit.
  if (lineEdit()) lineEdit()->installEventFilter(this);
  update();
}

void TFixedComboBox::Loaded() { ApplyFlatLook(); }

void TFixedComboBox::ApplyFlatLook() {
  // Without new-style controls: flat bevel, no bevel cuts, no 3-D look.
  if (!UsesNewStyleControls()) {
    setFrame(false);
    SetCtl3D(this, false);
  }
}

void TFixedComboBox::SetDrawEnabled(bool on) {
  drawEnabled_ = on;
  QEvent e(QEvent::EnabledChange);
  // A synthetic EnabledChange runs the palette swap in changeEvent again, so turning the option on
  // or off takes effect on a box that is already disabled.
  changeEvent(&e);
}

void TFixedComboBox::SetUseFullRect(bool on) {
  useFullRect_ = on;
  update();
}

void TFixedComboBox::SetEmptyText(const QString& text) {
  emptyText_ = text;
  update();
  if (lineEdit()) lineEdit()->update();
}

void TFixedComboBox::SetEmptyTextColor(const QColor& color) {
  emptyTextColor_ = color;
  update();
}

void TFixedComboBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    QPalette pal = palette();
    // savedColours_ keeps a second disable from overwriting the saved colours with the grey ones.
    if (drawEnabled_ && !isEnabled() && !savedColours_) {
      // Disabled: the button-face colour and the grey-text colour, restored when enabled.
      savedBase_ = pal.color(QPalette::Active, QPalette::Base);
      savedText_ = pal.color(QPalette::Active, QPalette::Text);
      savedColours_ = true;
      pal.setColor(QPalette::Disabled, QPalette::Base, pal.color(QPalette::Active, QPalette::Button));
      pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Disabled, QPalette::WindowText));
      setPalette(pal);
    } else if (savedColours_ && isEnabled()) {
      pal.setColor(QPalette::Active, QPalette::Base, savedBase_);
      pal.setColor(QPalette::Active, QPalette::Text, savedText_);
      savedColours_ = false;
      setPalette(pal);
    }
  }
  QComboBox::changeEvent(event);
}

bool TFixedComboBox::ShowsPlaceholder() const {
  if (emptyText_.isEmpty()) return false;
  // Editable: shown while the edit is empty. List: shown while no item is selected (index -1).
  if (isEditable()) return lineEdit() && lineEdit()->text().isEmpty();
  return currentIndex() < 0;
}

void TFixedComboBox::PaintEmptyText(QPainter* painter, bool erase) {
  if (!ShowsPlaceholder()) return;
  if (isEditable()) {
    // Into the edit part, only while enabled.
    if (!isEnabled() || !lineEdit()) return;
    QLineEdit* edit = lineEdit();
    QPainter own;
    if (!painter) {
      own.begin(edit);
      painter = &own;
    }
    if (erase) painter->fillRect(edit->rect(), edit->palette().color(QPalette::Base));
    painter->setPen(emptyTextColor_);
    painter->setFont(font());
    painter->drawText(edit->rect(), Qt::AlignCenter | Qt::TextSingleLine, emptyText_);
    return;
  }
  // Drop-down list with nothing selected: centred over the control.
  QPainter own;
  if (!painter) {
    own.begin(this);
    painter = &own;
  }
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  if (erase) painter->fillRect(field, palette().color(QPalette::Base));
  // With focus and the list closed, the field is highlighted, so the placeholder takes the
  // highlighted-text colour to stay readable.
  const bool focused = hasFocus() && !droppedDown_;
  painter->setPen(focused ? palette().color(QPalette::HighlightedText) : emptyTextColor_);
  painter->setFont(font());
  // The field rectangle is used only for erasing; the text is centred over the whole control,
  // arrow included.
  painter->drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, emptyText_);
}

void TFixedComboBox::paintEvent(QPaintEvent* event) {
  QComboBox::paintEvent(event);
  QPainter painter(this);
  // Drawn after the base paint, so the flat frame covers the style's own frame. An editable box
  // gets its placeholder from eventFilter instead.
  if (!UsesNewStyleControls()) PaintFlatFrame(painter);
  if (!isEditable()) PaintEmptyText(&painter, false);
}

void TFixedComboBox::PaintFlatFrame(QPainter& painter) {
  // Two frames in the control's colour inside a button-face frame, a sunken edge, and a flat
  // drop-down button as wide as the scroll thumb.
  QRect r = rect();
  // Without the full rectangle, the bottom row stays unpainted. For example, a 120 by 22 box gets
  // a 120 by 21 frame.
  if (!useFullRect_) r.setHeight(r.height() - 1);
  const QPalette& pal = palette();
  painter.setPen(pal.color(QPalette::Button));
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.setPen(pal.color(QPalette::Base));
  painter.drawRect(r.adjusted(1, 1, -2, -2));
  painter.drawRect(r.adjusted(2, 2, -3, -3));
  const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // The button sits one pixel inside the frame's right edge. With right() 119 and a 16-pixel thumb
  // it spans x 102 to 117.
  QRect button(r.right() - thumb - 1, r.top() + 1, thumb, r.height() - 2);
  painter.fillRect(button, pal.color(QPalette::Button));
  painter.setPen(pal.color(QPalette::Dark));
  painter.drawLine(button.topLeft(), button.bottomLeft());
  QStyleOption arrow;
  arrow.initFrom(this);
  arrow.rect = button.adjusted(2, 2, -2, -2);
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
  painter.setPen(pal.color(QPalette::Mid));
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(pal.color(QPalette::Light));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}

bool TFixedComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::Paint) {
    // Let the edit paint itself first, then the placeholder on top.
    lineEdit()->removeEventFilter(this);
    QApplication::sendEvent(lineEdit(), event);
    lineEdit()->installEventFilter(this);
    PaintEmptyText(nullptr, false);
    return true;
  }
  if (watched == lineEdit() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    lineEdit()->update();
  return QComboBox::eventFilter(watched, event);
}

void TFixedComboBox::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  update();
}

void TFixedComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  update();
}

void TFixedComboBox::keyPressEvent(QKeyEvent* event) {
  // A handler returning true keeps the key from the combo box's own handling.
  if (OnKeyDown && OnKeyDown(event)) return;
  QComboBox::keyPressEvent(event);
}

void TFixedComboBox::showPopup() {
  // droppedDown_ switches the placeholder off the highlighted colour while the list is open.
  droppedDown_ = true;
  QComboBox::showPopup();
}

void TFixedComboBox::hidePopup() {
  droppedDown_ = false;
  QComboBox::hidePopup();
  // Repaints after closing so the placeholder goes back to the focused colour.
  update();
}

}  // namespace rudoz::ui
