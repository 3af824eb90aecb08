/*
 * Exercises the bitmap buttons as real widgets. For TKVPOSBitBtn it checks the kinds, their
 * captions and numbered glyphs, and the switch between the touch-screen and plain looks. For
 * TFixedBitBtn it checks the standard kinds with their modal results, default and cancel flags,
 * and the glyph-count rule. It also covers the Close, Help, Esc and modal-result behaviour inside
 * forms, and buttons bound to an action with an image list. Tests that need a running modal dialog
 * queue their steps with OnNextModal before calling exec.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "support/modal.h"
#include "ui/fixed_bit_btn.h"
#include "ui/fixed_bit_btn_action_link.h"
#include "ui/kind_glyphs.h"
#include "ui/kit_settings.h"
#include "ui/kvpos_bit_btn.h"

namespace rudoz::ui {
namespace {

using K = TKVPOSBitBtnKind;

TEST(TKVPOSBitBtn, NewButtonIsTallWithTheTouchScreenLook) {
  TKVPOSBitBtn b;
  EXPECT_EQ(b.size(), QSize(80, 40));
  EXPECT_TRUE(b.TouchScreenLook());
  EXPECT_EQ(b.Kind(), K::bkCustom);
  EXPECT_EQ(b.PosAligment(), bpaCenter);
  EXPECT_FALSE(b.Flat());
}

TEST(TKVPOSBitBtn, EveryKindHasItsCaptionAndGlyph) {
  const std::pair<K, const char*> samples[] = {{K::bkOK, "OK"},
                                               {K::bkYes, "&Yes"},
                                               {K::bkClose, "&Close"},
                                               {K::bkHoldNew, "Hold && N&ew"},
                                               {K::bkSaveNew, "&Save && New"},
                                               {K::bkBack, "Previous"},
                                               {K::bkUnselectAll, "&Unselect All"}};
  // In captions "&" marks the mnemonic and "&&" shows a literal ampersand.
  for (auto [kind, caption] : samples) EXPECT_EQ(TKVPOSBitBtn::KindCaption(kind), caption);
  // Starting at 1 skips kind 0, whose table entry below is 0.
  for (int k = 1; k < kKVPOSBitBtnKindCount; ++k) {
    TKVPOSBitBtn b;
    b.SetKind(static_cast<K>(k));
    constexpr int kFirstIds[] = {0, 30108, 30102, 30104, 30109, 30110, 30103, 30111, 30101, 30105, 30106, 30107};
    // The first twelve kinds take their bitmap id from the table; from 12 on the id is 30100 + k,
    // e.g. kind 15 gives 30115.
    EXPECT_EQ(TKVPOSBitBtn::KindBitmapId(static_cast<K>(k)), k < 12 ? kFirstIds[k] : 30100 + k);
    // A 48x24 glyph holds two 24x24 images side by side, matching NumGlyphs 2.
    EXPECT_EQ(b.Glyph().size(), QSize(48, 24)) << k;
    EXPECT_EQ(b.NumGlyphs(), 2);
    EXPECT_EQ(b.text(), TKVPOSBitBtn::KindCaption(static_cast<K>(k)));
  }
}

TEST(TKVPOSBitBtn, ProductKindLeavesDefaultCancelAndModalResult) {
  TKVPOSBitBtn b;
  b.SetKind(K::bkOK);
  EXPECT_FALSE(b.Default());
  EXPECT_FALSE(b.Cancel());
  EXPECT_EQ(b.ModalResult(), mrNone);
  // The base class still reads bkCustom, since the product kind does not set the base kind's
  // defaults.
  EXPECT_EQ(b.TFixedBitBtn::Kind(), bkCustom);
}

TEST(TKVPOSBitBtn, PlainLookHasNoGlyphAndIs25High) {
  TKVPOSBitBtn b;
  b.SetKind(K::bkOK);
  b.SetTouchScreenLook(false);
  EXPECT_EQ(b.text(), "OK");
  EXPECT_TRUE(b.Glyph().isNull());
  EXPECT_EQ(b.height(), 25);
  b.SetTouchScreenLook(true);
  EXPECT_EQ(b.height(), 40);
  // An equal cacheKey shows the glyph is the shared pixmap for bitmap 30108 itself.
  EXPECT_EQ(b.Glyph().cacheKey(), SharedNumberedGlyph(30108).cacheKey());
}

TEST(TKVPOSBitBtn, LookChangeKeepsTheAlignedEdge) {
  struct Case {
    TKVPOSBitBtnPosAlignment alignment;
    int topAfter;
  } const cases[] = {{bpaCenter, 107}, {bpaTop, 100}, {bpaBottom, 115}};
  for (const auto& c : cases) {
    TKVPOSBitBtn b;
    b.setGeometry(10, 100, 75, 40);
    b.SetPosAligment(c.alignment);
    b.SetTouchScreenLook(false);
    EXPECT_EQ(b.geometry(), QRect(10, c.topAfter, 75, 25)) << c.alignment;
  }
}

TEST(TKVPOSBitBtn, LoadedCustomCaptionIsKept) {
  TKVPOSBitBtn b;
  // Between BeginLoading and Loaded, a caption set before the kind survives SetKind; outside
  // loading, SetKind replaces it.
  b.BeginLoading();
  b.setText("Go &On");
  b.SetKind(K::bkContinue);
  b.Loaded();
  EXPECT_EQ(b.text(), "Go &On");
  EXPECT_TRUE(b.IsCaptionStored());
  b.SetKind(K::bkSave);  // not loading: the kind's caption
  EXPECT_EQ(b.text(), "Save");
  EXPECT_FALSE(b.IsCaptionStored());
  EXPECT_FALSE(b.IsGlyphStored());
}

TEST(TKVPOSBitBtn, CustomGlyphComesBackWithTheLook) {
  QPixmap glyph(16, 16);
  glyph.fill(Qt::red);
  TKVPOSBitBtn b;
  b.BeginLoading();
  b.SetGlyph(glyph);
  b.Loaded();
  // The custom glyph is hidden in the plain look and the same pixmap returns with the touch-screen
  // look.
  b.SetTouchScreenLook(false);
  EXPECT_TRUE(b.Glyph().isNull());
  b.SetTouchScreenLook(true);
  EXPECT_EQ(b.Glyph().cacheKey(), glyph.cacheKey());
  EXPECT_TRUE(b.IsGlyphStored());
}

class ExtraButton : public TKVPOSBitBtn {
 public:
  int calls = 0;
  bool sawFocus = false;

 protected:
  // Counts the calls and checks that the painter carries the button's font.
  void DrawExtra(QPainter& canvas) override {
    ++calls;
    sawFocus = IsFocused();
    EXPECT_EQ(canvas.font(), font());
  }
};

TEST(TKVPOSBitBtn, DrawExtraFollowsEveryDrawing) {
  ExtraButton b;
  // grab paints once, so DrawExtra must run exactly once.
  b.grab();
  EXPECT_EQ(b.calls, 1);
}

TEST(TFixedBitBtn, KindSetsDefaultsCaptionAndSharedGlyph) {
  struct Case {
    TBitBtnKind kind;
    const char* caption;
    int modal;
    bool isDefault, isCancel;
  } const cases[] = {{bkOK, "OK", mrOk, true, false},        {bkCancel, "Cancel", mrCancel, false, true},
                     {bkYes, "Yes", mrYes, true, false},     {bkNo, "No", mrNo, false, true},
                     {bkHelp, "Help", mrNone, false, false}, {bkAll, "All", mrAll, false, false}};
  for (const auto& c : cases) {
    TFixedBitBtn b;
    b.SetKind(c.kind);
    EXPECT_EQ(b.Kind(), c.kind);
    EXPECT_EQ(b.text(), c.caption);
    EXPECT_EQ(b.ModalResult(), c.modal);
    EXPECT_EQ(b.Default(), c.isDefault);
    EXPECT_EQ(b.Cancel(), c.isCancel);
    EXPECT_EQ(b.NumGlyphs(), 2);
    EXPECT_FALSE(b.Glyph().isNull());
  }
}

// Each button breaks one part of its kind's match: a the default flag, b the modal result, c the
// glyph.
TEST(TFixedBitBtn, KindReadsCustomOnceSomethingNoLongerMatches) {
  TFixedBitBtn a, b, c;
  a.SetKind(bkOK);
  a.SetDefault(false);
  EXPECT_EQ(a.Kind(), bkCustom);
  b.SetKind(bkCancel);
  b.SetModalResult(mrOk);
  EXPECT_EQ(b.Kind(), bkCustom);
  c.SetKind(bkRetry);
  QPixmap other(36, 18);
  c.SetGlyph(other);
  EXPECT_EQ(c.Kind(), bkCustom);
}

TEST(TFixedBitBtn, NumGlyphsFollowsTheGlyphShape) {
  struct Case {
    QSize size;
    int before, after;
  } const cases[] = {{{16, 16}, 3, 1}, {{64, 16}, 1, 4}, {{80, 16}, 2, 1}, {{20, 16}, 3, 3}, {{32, 16}, 1, 2}};
  for (const auto& c : cases) {
    TFixedBitBtn b;
    b.SetNumGlyphs(c.before);
    b.SetGlyph(QPixmap(c.size));
    EXPECT_EQ(b.NumGlyphs(), c.after) << c.size.width();
  }
  TFixedBitBtn b;
  b.SetNumGlyphs(9);
  // Out-of-range counts are clamped, 9 to 4.
  EXPECT_EQ(b.NumGlyphs(), 4);
}

TEST(TFixedBitBtn, CloseKindClosesTheFormWithoutItsClick) {
  QDialog form;
  auto* b = new TFixedBitBtn(&form);
  b->SetKind(bkClose);
  // The spy counts OnClick emissions; a Close button closes the form without emitting one.
  QSignalSpy clicks(b, &TFixedBitBtn::OnClick);
  form.show();
  b->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(clicks.count(), 0);
}

TEST(TFixedBitBtn, HelpKindOpensTheFirstHelpContextUpwards) {
  QWidget form;
  auto* panel = new QWidget(&form);
  auto* b = new TFixedBitBtn(panel);
  b->SetKind(bkHelp);
  // The context is set on the form, not the panel, so the button must search its parent chain
  // upwards.
  SetHelpContext(&form, 7033);
  int opened = 0;
  SetHelpHandler([&](int context) { opened = context; });
  QSignalSpy clicks(b, &TFixedBitBtn::OnClick);
  b->click();
  EXPECT_EQ(opened, 7033);
  EXPECT_EQ(clicks.count(), 0);
  // A context of 0 counts as none, so the next click falls back to the ordinary OnClick.
  SetHelpContext(&form, 0);
  b->click();  // no help context anywhere: the ordinary click
  EXPECT_EQ(clicks.count(), 1);
  SetHelpHandler(nullptr);
}

TEST(TFixedBitBtn, ModalResultClosesTheDialogUnlessTheHandlerTakesItBack) {
  QDialog form;
  auto* ok = new TKVPOSBitBtn(&form);
  ok->SetKind(TKVPOSBitBtnKind::bkOK);
  ok->SetModalResult(mrOk);
  bool keepOpen = true;
  // The handler sees mrOk already set; resetting it to mrNone keeps the dialog open after the
  // first click.
  QObject::connect(ok, &TFixedBitBtn::OnClick, [&] {
    EXPECT_EQ(FormModalResult(&form), mrOk);  // already set when the handler runs
    if (keepOpen) SetFormModalResult(&form, mrNone);
  });
  // The steps run once exec has started the modal loop; the second click, with keepOpen false,
  // lets exec return mrOk.
  testing::OnNextModal([&](QWidget*) {
    ok->click();
    EXPECT_TRUE(form.isVisible());
    keepOpen = false;
    ok->click();
  });
  EXPECT_EQ(form.exec(), mrOk);
}

TEST(TFixedBitBtn, EscPressesTheCancelButton) {
  QDialog form;
  auto* cancel = new TKVPOSBitBtn(&form);
  cancel->SetKind(TKVPOSBitBtnKind::bkCancel);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  // Esc goes to the form, which presses the cancel button; its modal result becomes exec's result.
  testing::OnNextModal([&](QWidget*) { QTest::keyClick(&form, Qt::Key_Escape); });
  EXPECT_EQ(form.exec(), mrCancel);
}

TEST(TFixedBitBtnActionLink, ActionImageIsDrawnWithFuchsiaTransparent) {
  TImageList images(QSize(16, 16));
  QPixmap image(16, 16);
  // A fuchsia background with a blue 8x8 square; drawn as transparent, the fuchsia must not reach
  // the button.
  image.fill(QColor(255, 0, 255));
  {
    QPainter p(&image);
    p.fillRect(4, 4, 8, 8, Qt::blue);
  }
  images.Add(image);
  TAction action;
  action.setText("&Run");
  action.SetImages(&images);
  action.SetImageIndex(0);
  TFixedBitBtn b;
  b.SetAction(&action);
  EXPECT_EQ(b.text(), "&Run");
  QSignalSpy triggered(&action, &QAction::triggered);
  b.click();
  EXPECT_EQ(triggered.count(), 1);
  action.setEnabled(false);
  EXPECT_FALSE(b.isEnabled());
  action.setEnabled(true);
  // The drawn glyph: the image on fuchsia, fuchsia transparent.
  QWidget host;
  TFixedBitBtn* shown = new TFixedBitBtn(&host);
  shown->SetAction(&action);
  // Every pixel of the grabbed button is scanned for the blue square and for any leftover fuchsia.
  const QImage drawn = shown->grab().toImage();
  EXPECT_TRUE(drawn.valid(0, 0));
  bool sawBlue = false, sawFuchsia = false;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const QColor c = drawn.pixelColor(x, y);
      sawBlue |= c == QColor(Qt::blue);
      sawFuchsia |= c == QColor(255, 0, 255);
    }
  EXPECT_TRUE(sawBlue);
  EXPECT_FALSE(sawFuchsia);
}

}  // namespace
}  // namespace rudoz::ui
