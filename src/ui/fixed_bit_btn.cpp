/*
 * A push button that lays out and paints its own glyph strip and caption, with preset kinds such
 * as OK, Cancel and Close that set caption, glyph, default and cancel flags and modal result from
 * one table. A click closes the form for the Close kind, tries help for the Help kind, and
 * otherwise gives the modal result to the form, emits OnClick, and ends a dialog with whatever
 * result is left. A cancel button filters its window's key presses so that a plain Esc clicks it;
 * parent changes move that filter to the new window. An action link supplies the glyph when the
 * button has none of its own.
 */
#include "ui/fixed_bit_btn.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/fixed_bit_btn_action_link.h"
#include "ui/kind_glyphs.h"
#include "ui/kit_settings.h"

namespace rudoz::ui {

namespace {

struct KindFacts {
  const char* caption;
  int modalResult;
  const char* glyph;
  bool isDefault;
  bool isCancel;
};

// Rows are read as kKinds[kind], so their order has to follow the values of TBitBtnKind, starting
// with bkCustom.
constexpr KindFacts kKinds[] = {
    {"", 0, "", false, false},          // bkCustom
    {"OK", mrOk, "BBOK", true, false},  // bkOK
    {"Cancel", mrCancel, "BBCANCEL", false, true},
    {"Help", mrNone, "BBHELP", false, false},
    {"Yes", mrYes, "BBYES", true, false},
    {"No", mrNo, "BBNO", false, true},
    {"Close", mrNone, "BBCLOSE", false, false},
    {"Abort", mrAbort, "BBABORT", false, false},
    {"Retry", mrRetry, "BBRETRY", false, false},
    {"Ignore", mrIgnore, "BBIGNORE", false, false},
    {"All", mrAll, "BBALL", false, false},
};

// Kind() compares cache keys with this pixmap, so a glyph set from anywhere else makes the kind
// read as custom.
const QPixmap& KindGlyph(TBitBtnKind kind) { return SharedNamedGlyph(QString::fromLatin1(kKinds[kind].glyph)); }

// Positions of glyph and caption inside the client rectangle, as the kit lays them out.
void CalcLayout(const QRect& client, QSize glyph, QSize text, TButtonLayout layout, int margin, int spacing,
                QPoint& glyphPos, QPoint& textPos) {
  // Horizontal layouts centre both parts vertically, and vertical layouts centre them
  // horizontally; the +1 rounds odd leftovers up.
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  if (horizontal) {
    textPos.setY((client.height() - text.height() + 1) / 2);
    glyphPos.setY((client.height() - glyph.height() + 1) / 2);
  } else {
    textPos.setX((client.width() - text.width() + 1) / 2);
    glyphPos.setX((client.width() - glyph.width() + 1) / 2);
  }
  // With no caption or no glyph there is nothing to space apart.
  if (text.width() == 0 || glyph.width() == 0) spacing = 0;
  const int clientLen = horizontal ? client.width() : client.height();
  const int glyphLen = horizontal ? glyph.width() : glyph.height();
  const int textLen = horizontal ? text.width() : text.height();
  // Example for -1 margin and spacing: client 75, glyph 16, text 30 gives margin and spacing of
  // (75 - 46) / 3 = 9, so the glyph is at x 9 and the text at 34.
  if (margin == -1) {
    if (spacing == -1) {
      margin = (clientLen - glyphLen - textLen) / 3;
      spacing = margin;
    } else {
      // With a fixed spacing of 4 in the same button, the group is centred: margin (75 - 50 + 1) /
      // 2 = 13.
      margin = (clientLen - (glyphLen + spacing + textLen) + 1) / 2;
    }
  } else if (spacing == -1) {
    // With a fixed margin of 2, half the space left over becomes the spacing: (75 - 18 - 30) / 2 =
    // 13.
    spacing = (clientLen - (margin + glyphLen) - textLen) / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      glyphPos.setX(margin);
      textPos.setX(glyphPos.x() + glyph.width() + spacing);
      break;
    case blGlyphRight:
      // With the glyph on the right, the margin is measured from the right edge and the text is
      // placed to the glyph's left.
      glyphPos.setX(client.width() - margin - glyph.width());
      textPos.setX(glyphPos.x() - spacing - text.width());
      break;
    case blGlyphTop:
      glyphPos.setY(margin);
      textPos.setY(glyphPos.y() + glyph.height() + spacing);
      break;
    case blGlyphBottom:
      glyphPos.setY(client.height() - margin - glyph.height());
      textPos.setY(glyphPos.y() - spacing - text.height());
      break;
  }
  // Positions so far are relative to the client area, which DrawButton shifts by one pixel while
  // the button is down.
  glyphPos += client.topLeft();
  textPos += client.topLeft();
}

}  // namespace

TFixedBitBtn::TFixedBitBtn(QWidget* parent) : QPushButton(parent) {
  resize(75, 25);
  // Hover events are turned on so the style can draw the hot state.
  setAttribute(Qt::WA_Hover, true);
  connect(this, &QPushButton::clicked, this, &TFixedBitBtn::HandleClicked);
}

TFixedBitBtn::~TFixedBitBtn() = default;

QString TFixedBitBtn::KindCaption(TBitBtnKind kind) { return QString::fromLatin1(kKinds[kind].caption); }

TBitBtnKind TFixedBitBtn::Kind() const {
  if (kind_ == bkCustom) return bkCustom;
  const KindFacts& k = kKinds[kind_];
  // The stored kind is reported only while the default and cancel flags, the modal result and the
  // glyph still match the table row; any later change makes the button read as custom.
  if (isDefault() != k.isDefault || cancel_ != k.isCancel || modalResult_ != k.modalResult ||
      glyph_.cacheKey() != KindGlyph(kind_).cacheKey())
    return bkCustom;
  return kind_;
}

void TFixedBitBtn::SetKind(TBitBtnKind kind) {
  if (kind == bkCustom) {
    kind_ = bkCustom;
    update();
    return;
  }
  const KindFacts& k = kKinds[kind];
  setDefault(k.isDefault);
  SetCancel(k.isCancel);
  modalResult_ = k.modalResult;
  // While loading_ is set, a caption that is already there is kept.
  if (!loading_ || text().isEmpty()) setText(KindCaption(kind));
  SetGlyphInternal(KindGlyph(kind));
  // The count is set to 2 here, replacing whatever SetGlyphInternal derived from the strip.
  numGlyphs_ = 2;
  kind_ = kind;
  update();
}

void TFixedBitBtn::SetCaption(const QString& caption) { setText(caption); }

void TFixedBitBtn::SetGlyphInternal(const QPixmap& glyph) {
  glyph_ = glyph;
  // The count comes from a strip of square images: 64x16 gives 4, 80x16 gives 5, which falls back
  // to 1, and a width that is not a multiple of the height leaves the count unchanged.
  if (!glyph.isNull() && glyph.height() > 0 && glyph.width() % glyph.height() == 0) {
    const int count = glyph.width() / glyph.height();
    SetNumGlyphs(count > 4 ? 1 : count);
  }
  update();
}

void TFixedBitBtn::SetGlyph(const QPixmap& glyph) { SetGlyphInternal(glyph); }

void TFixedBitBtn::SetNumGlyphs(int count) {
  numGlyphs_ = count < 1 ? 1 : (count > 4 ? 4 : count);
  update();
}

void TFixedBitBtn::SetLayout(TButtonLayout layout) {
  layout_ = layout;
  update();
}
void TFixedBitBtn::SetMargin(int margin) {
  // Any value below -1 becomes -1, the automatic margin in CalcLayout.
  margin_ = margin < -1 ? -1 : margin;
  update();
}
void TFixedBitBtn::SetSpacing(int spacing) {
  spacing_ = spacing;
  update();
}
void TFixedBitBtn::SetStyle(TButtonStyle style) {
  style_ = style;
  update();
}

void TFixedBitBtn::SetCancel(bool on) {
  cancel_ = on;
  UpdateCancelShortcut();
}

void TFixedBitBtn::UpdateCancelShortcut() {
  QWidget* form = window();
  // Only a cancel button that is not its own window filters its window. The old window's filter is
  // removed before the new one is installed.
  QWidget* wanted = cancel_ && form != this ? form : nullptr;
  if (cancelWindow_ == wanted) return;
  if (cancelWindow_) cancelWindow_->removeEventFilter(this);
  cancelWindow_ = wanted;
  if (cancelWindow_) cancelWindow_->installEventFilter(this);
}

bool TFixedBitBtn::eventFilter(QObject* watched, QEvent* e) {
  // Esc reaches the window when no control took it: the cancel button answers it.
  if (watched == cancelWindow_ && e->type() == QEvent::KeyPress && cancel_ &&
      static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier && isVisibleTo(cancelWindow_) && isEnabled()) {
    // Only a plain Esc counts, and only while the button is visible within that window and
    // enabled. Returning true consumes the key.
    click();
    return true;
  }
  return QPushButton::eventFilter(watched, e);
}

void TFixedBitBtn::SetAction(QAction* action) {
  // The old link is deleted before a new one is made; a null action leaves no link.
  delete actionLink_;
  actionLink_ = action ? new TFixedBitBtnActionLink(this, action) : nullptr;
  update();
}

QAction* TFixedBitBtn::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TFixedBitBtn::HandleClicked() {
  if (kind_ == bkClose) {
    // The Close kind closes the form instead of taking the ordinary click path. A button that is
    // its own window falls through to it.
    if (QWidget* form = window(); form && form != this) {
      form->close();
      return;
    }
  } else if (kind_ == bkHelp) {
    // When no help is shown, the Help kind goes on to the ordinary click.
    if (ShowHelpForWidget(this)) return;
  }
  // The ordinary click: the modal result goes to the form first, so that a click handler can
  // take it back and keep the form open.
  QWidget* form = window();
  if (modalResult_ != mrNone && form != this) SetFormModalResult(form, modalResult_);
  emit OnClick();
  if (auto* dialog = qobject_cast<QDialog*>(form)) {
    const int result = FormModalResult(dialog);
    // A handler that set the result back to mrNone keeps the dialog open. Otherwise the stored
    // result is cleared before the dialog ends with it.
    if (result != mrNone) {
      SetFormModalResult(dialog, mrNone);
      dialog->done(result);
    }
  }
}

bool TFixedBitBtn::event(QEvent* e) {
  // The button may now belong to another window, so the Esc filter is moved to it.
  if (e->type() == QEvent::ParentChange) UpdateCancelShortcut();
  return QPushButton::event(e);
}

QPixmap TFixedBitBtn::DrawnGlyph() const {
  // The action's image is used only when the button has no glyph of its own, and DrawnNumGlyphs
  // then counts it as one image.
  if (glyph_.isNull() && actionLink_) return actionLink_->ImageGlyph();
  return glyph_;
}

int TFixedBitBtn::DrawnNumGlyphs() const { return glyph_.isNull() && actionLink_ ? 1 : numGlyphs_; }

void TFixedBitBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawButton(painter);
}

void TFixedBitBtn::DrawButton(QPainter& painter) {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  // Text and icon are cleared so the style draws only the bevel, and the glyph and caption are
  // painted below.
  opt.text.clear();
  opt.icon = QIcon();
  if (!UsesNewStyleControls()) opt.state &= ~QStyle::State_MouseOver;  // hot only with themes
  style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &painter, this);

  QRect client = rect();
  if (isDown()) client.translate(1, 1);

  // The glyph image for the state: 0 normal, 1 disabled, 2 pressed, 3 down.
  const QPixmap all = DrawnGlyph();
  const int count = DrawnNumGlyphs();
  QPixmap image;
  QSize glyphSize(0, 0);
  if (!all.isNull()) {
    // The strip is split into count equal columns. A state without its own image falls back to 0;
    // for example, pressing a two-image strip picks index 2, so image 0 is used.
    const int w = all.width() / count;
    int index = 0;
    if (!isEnabled())
      index = 1;
    else if (isDown())
      index = 2;
    else if (isChecked())
      index = 3;
    if (index >= count) index = 0;
    image = all.copy(index * w, 0, w, all.height());
    // A disabled button with only one image gets a greyed copy from the style.
    if (!isEnabled() && count < 2) image = style()->generatedIconPixmap(QIcon::Disabled, image, &opt);
    // The size is divided by the device pixel ratio so that the layout works in logical pixels.
    glyphSize = image.size() / image.devicePixelRatio();
  }

  const QFontMetrics fm(font());
  const QString caption = text();
  // The mnemonic flag keeps the accelerator marker out of the measured width.
  const QSize textSize = caption.isEmpty() ? QSize(0, 0) : fm.size(Qt::TextShowMnemonic, caption);
  QPoint glyphPos, textPos;
  CalcLayout(client, glyphSize, textSize, layout_, margin_, spacing_, glyphPos, textPos);
  if (!image.isNull()) painter.drawPixmap(glyphPos, image);
  if (!caption.isEmpty()) {
    const QRect textRect(textPos, textSize);
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (isEnabled()) {
      painter.setPen(palette().color(QPalette::ButtonText));
      painter.drawText(textRect, flags, caption);
    } else {
      // Disabled captions are embossed: highlight offset by one pixel, then the shadow colour.
      painter.setPen(palette().color(QPalette::Light));
      painter.drawText(textRect.translated(1, 1), flags, caption);
      painter.setPen(palette().color(QPalette::Dark));
      painter.drawText(textRect, flags, caption);
    }
  }
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The focus frame is drawn 4 pixels inside the button's edges.
    focus.rect = rect().adjusted(4, 4, -4, -4);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

}  // namespace rudoz::ui
