/*
 * Implements the product button on top of TFixedBitBtn. A kind picks a caption and a shared
 * numbered glyph from a fixed table, and the look sets the height and whether any glyph is shown.
 * ApplyGlyph brings kind, look and custom glyph together after each change. Painting and key
 * handling add hooks for derived buttons and for the arrow keys.
 */
#include "ui/kvpos_bit_btn.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/kind_glyphs.h"

namespace rudoz::ui {

namespace {

struct ProductKind {
  const char* caption;
  int bitmap;
};

// Indexed by the enum's value, so the rows must stay in TKVPOSBitBtnKind order,
// kKVPOSBitBtnKindCount of them.
constexpr ProductKind kProductKinds[kKVPOSBitBtnKindCount] = {
    {"", 0},
    {"OK", 30108},
    {"Cancel", 30102},
    {"Help", 30104},
    {"&Yes", 30109},
    {"&No", 30110},
    {"&Close", 30103},
    {"Abort", 30111},
    {"&Apply", 30101},
    {"Keyboard", 30105},
    {"&Login", 30106},
    {"Log&out", 30107},
    {"Con&tinue", 30112},
    {"Disca&rd", 30113},
    {"Hol&d", 30114},
    {"Hold && N&ew", 30115},
    {"&Save && New", 30116},
    {"S&witch", 30117},
    {"&Update", 30118},
    {"&Authorize", 30119},
    {"Previous", 30120},
    {"Print", 30121},
    {"Preview", 30122},
    {"Up", 30123},
    {"Down", 30124},
    {"Left", 30125},
    {"Right", 30126},
    {"Payment", 30127},
    {"Refund", 30128},
    {"Save", 30129},
    {"Select All", 30130},
    {"Unhold", 30131},
    {"Reverse", 30132},
    {"Reset", 30133},
    {"Copy", 30134},
    {"Edit", 30135},
    {"&Unselect All", 30136},
};

const ProductKind& Facts(TKVPOSBitBtnKind kind) { return kProductKinds[static_cast<int>(kind)]; }

}  // namespace

TKVPOSBitBtn::TKVPOSBitBtn(QWidget* parent) : TFixedBitBtn(parent) { resize(80, kTouchScreenHeight); }

QString TKVPOSBitBtn::KindCaption(TKVPOSBitBtnKind kind) { return QString::fromLatin1(Facts(kind).caption); }
int TKVPOSBitBtn::KindBitmapId(TKVPOSBitBtnKind kind) { return Facts(kind).bitmap; }

void TKVPOSBitBtn::SetKind(TKVPOSBitBtnKind kind) {
  kind_ = kind;
  if (kind != TKVPOSBitBtnKind::bkCustom) {
    // While a form loads, a stored caption is kept; only an empty one gets the kind's caption.
    if (!IsLoading() || text().isEmpty()) setText(KindCaption(kind));
    SetNumGlyphs(2);
  } else {
    SetNumGlyphs(1);
  }
  ApplyGlyph();
  update();
}

void TKVPOSBitBtn::SetTouchScreenLook(bool on) {
  if (on == touchScreenLook_) return;
  touchScreenLook_ = on;
  const int oldHeight = height();
  const int newHeight = on ? kTouchScreenHeight : kPlainHeight;
  int top = y();
  switch (posAligment_) {
    case bpaCenter:
      // Centred example: going from 25 to 40 high gives (25 - 40) / 2 = -7, so the top moves up 7
      // and the bottom down 8.
      top += (oldHeight - newHeight) / 2;  // integer division rounds toward zero
      break;
    case bpaTop:
      break;
    case bpaBottom:
      top += oldHeight - newHeight;
      break;
  }
  setGeometry(x(), top, width(), newHeight);
  ApplyGlyph();
}

void TKVPOSBitBtn::SetGlyph(const QPixmap& glyph) {
  // The custom glyph is always remembered, but the plain look shows none.
  if (kind_ == TKVPOSBitBtnKind::bkCustom) customGlyph_ = glyph;
  if (kind_ == TKVPOSBitBtnKind::bkCustom && !touchScreenLook_) {
    SetGlyphInternal(QPixmap());
    return;
  }
  TFixedBitBtn::SetGlyph(glyph);
}

void TKVPOSBitBtn::Loaded() {
  TFixedBitBtn::Loaded();
  if (kind_ == TKVPOSBitBtnKind::bkCustom) customGlyph_ = Glyph();
  ApplyGlyph();
}

void TKVPOSBitBtn::ApplyGlyph() {
  // The count is read before the glyph changes, so a custom button left with no glyph keeps the
  // count it had.
  const int count = NumGlyphs();
  if (!touchScreenLook_) {
    SetGlyphInternal(QPixmap());
  } else if (kind_ == TKVPOSBitBtnKind::bkCustom) {
    SetGlyphInternal(customGlyph_);
  } else {
    SetGlyphInternal(SharedNumberedGlyph(KindBitmapId(kind_)));
  }
  if (kind_ != TKVPOSBitBtnKind::bkCustom)
    SetNumGlyphs(2);
  else if (Glyph().isNull())
    SetNumGlyphs(count);
}

void TKVPOSBitBtn::DrawExtra(QPainter&) {}

void TKVPOSBitBtn::paintEvent(QPaintEvent* event) {
  TFixedBitBtn::paintEvent(event);
  QPainter canvas(this);
  canvas.setFont(font());
  // Recorded just before DrawExtra, so derived drawing sees the current state.
  pressed_ = isDown();
  focused_ = hasFocus();
  DrawExtra(canvas);
}

bool TKVPOSBitBtn::event(QEvent* e) {
  // Arrow keys normally move the focus between buttons; the switch keeps them for the button.
  if (wantArrows_ && e->type() == QEvent::ShortcutOverride) {
    // Accepting the override delivers the arrow to keyPressEvent as an ordinary key press.
    auto* key = static_cast<QKeyEvent*>(e);
    switch (key->key()) {
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
        e->accept();
        return true;
      default:
        break;
    }
  }
  return TFixedBitBtn::event(e);
}

void TKVPOSBitBtn::keyPressEvent(QKeyEvent* e) {
  // Without the switch, arrows go straight to the base class with no KeyDown. Every other key
  // emits KeyDown before the base handles it.
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (wantArrows_) {
        emit KeyDown(e->key());
        e->accept();
        return;
      }
      break;
    default:
      emit KeyDown(e->key());
      break;
  }
  TFixedBitBtn::keyPressEvent(e);
}

}  // namespace rudoz::ui
