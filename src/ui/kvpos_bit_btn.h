#pragma once
// TKVPOSBitBtn: the product button. Its own set of kinds, each with a caption and a 48 x 24
// glyph bitmap (normal and disabled image), and two looks: the tall touch-screen look (40 high,
// with the glyph) and the plain look (25 high, no glyph). The product kind does not touch
// Default, Cancel or ModalResult, which a form sets separately.
#include "ui/fixed_bit_btn.h"

namespace rudoz::ui {

// Scoped, as its names are the same as those of the kit's TBitBtnKind.
enum class TKVPOSBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkApply,
  bkKeyboard,
  bkLogin,
  bkLogout,
  bkContinue,
  bkDiscard,
  bkHold,
  bkHoldNew,
  bkSaveNew,
  bkSwitch,
  bkUpdate,
  bkAuth,
  bkBack,
  bkPrint,
  bkPreview,
  bkUp,
  bkDown,
  bkLeft,
  bkRight,
  bkPayment,
  bkRefund,
  bkSave,
  bkSelectAll,
  bkUnhold,
  bkReverse,
  bkReset,
  bkCopy,
  bkEdit,
  bkUnselectAll,
};
inline constexpr int kKVPOSBitBtnKindCount = 37;

// Which edge keeps its place when the height changes with the look.
enum TKVPOSBitBtnPosAlignment { bpaCenter, bpaTop, bpaBottom };

class TKVPOSBitBtn : public TFixedBitBtn {
  Q_OBJECT

 public:
  static constexpr int kTouchScreenHeight = 40;
  static constexpr int kPlainHeight = 25;

  explicit TKVPOSBitBtn(QWidget* parent = nullptr);

  TKVPOSBitBtnKind Kind() const { return kind_; }
  void SetKind(TKVPOSBitBtnKind kind);
  bool TouchScreenLook() const { return touchScreenLook_; }
  void SetTouchScreenLook(bool on);
  TKVPOSBitBtnPosAlignment PosAligment() const { return posAligment_; }
  void SetPosAligment(TKVPOSBitBtnPosAlignment a) { posAligment_ = a; }
  bool Flat() const { return isFlat(); }
  void SetFlat(bool on) { setFlat(on); }
  // With the switch on, the arrow keys reach the button's key handlers instead of moving focus.
  bool WantArrows() const { return wantArrows_; }
  void SetWantArrows(bool on) { wantArrows_ = on; }

  // A custom glyph (kept, so that switching the look off and on restores it).
  void SetGlyph(const QPixmap& glyph) override;
  void Loaded() override;

  // What a form file stores: the caption only when it differs from the kind's caption, the
  // glyph and its count only for bkCustom.
  bool IsCaptionStored() const { return text() != KindCaption(kind_); }
  bool IsGlyphStored() const { return kind_ == TKVPOSBitBtnKind::bkCustom; }

  static QString KindCaption(TKVPOSBitBtnKind kind);
  static int KindBitmapId(TKVPOSBitBtnKind kind);  // 0 for bkCustom

 signals:
  void KeyDown(int key);

 protected:
  // Called after every drawing of the button, with the button's font selected; IsPressed and
  // IsFocused tell the state. Derived buttons draw on top.
  virtual void DrawExtra(QPainter& canvas);
  bool IsPressed() const { return pressed_; }
  bool IsFocused() const { return focused_; }

  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ApplyGlyph();

  TKVPOSBitBtnKind kind_ = TKVPOSBitBtnKind::bkCustom;
  bool touchScreenLook_ = true;
  TKVPOSBitBtnPosAlignment posAligment_ = bpaCenter;
  bool wantArrows_ = false;
  bool pressed_ = false;
  bool focused_ = false;
  QPixmap customGlyph_;
};

}  // namespace rudoz::ui
