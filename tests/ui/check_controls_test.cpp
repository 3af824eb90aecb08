/*
 * Tests TFixedCheckBox and TFixedRadioButton as real widgets. For the check box it covers
 * defaults, toggling across the three states, click signals from state changes, mouse, space and
 * Alt-accelerator input, and drawing under each mix of the global new-style setting and CTL3D. For
 * the radio button it covers grouping by parent, tab stops and the owner-draw and double-click
 * hooks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include "ui/fixed_check_box.h"
#include "ui/fixed_radio_button.h"
#include "ui/kit_settings.h"

namespace rudoz::ui {
namespace {

TEST(TFixedCheckBox, NewInstance) {
  TFixedCheckBox c;
  EXPECT_EQ(c.size(), QSize(97, 17));
  EXPECT_TRUE(c.TabStop());
  EXPECT_EQ(c.Alignment(), taRightJustify);
  EXPECT_FALSE(c.DisabledColor().isValid());
  EXPECT_EQ(c.State(), cbUnchecked);
}

TEST(TFixedCheckBox, ToggleAndChecked) {
  struct Case {
    TCheckBoxState from, to;
    bool checkedAfter;
  } const cases[] = {{cbUnchecked, cbChecked, true}, {cbChecked, cbUnchecked, false}, {cbGrayed, cbGrayed, false}};
  for (const auto& c : cases) {
    TFixedCheckBox box;
    box.SetState(c.from);
    box.Toggle();
    EXPECT_EQ(box.State(), c.to);
    EXPECT_EQ(box.Checked(), c.checkedAfter);
  }
}

TEST(TFixedCheckBox, SettingTheStateFiresTheClickUnlessDisabled) {
  TFixedCheckBox box;
  QSignalSpy clicks(&box, &TFixedCheckBox::OnClick);
  box.SetState(cbChecked);
  EXPECT_EQ(clicks.count(), 1);
  // Disabling clicks suppresses the signal but still lets the state change.
  box.SetClicksDisabled(true);
  box.SetState(cbGrayed);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(box.State(), cbGrayed);
}

TEST(TFixedCheckBox, MouseSpaceAndAcceleratorToggle) {
  QWidget form;
  auto* box = new TFixedCheckBox(&form);
  box->SetCaption("&Memory link");
  form.show();
  form.activateWindow();
  // The form must be active before keyboard events reach the box.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(box->State(), cbChecked);
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(box->State(), cbUnchecked);
  box->clearFocus();
  // With focus cleared, Alt+M on the form reaches the box through the "&M" mnemonic in its
  // caption.
  QTest::keyClick(&form, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(box->State(), cbChecked);
}

TEST(TFixedCheckBox, DrawsInEveryLook) {
  for (bool newStyle : {true, false})
    for (bool ctl3d : {true, false}) {
      // This setting is global, so it is restored to true after the loops to keep it out of other
      // tests.
      SetUsesNewStyleControls(newStyle);
      TFixedCheckBox box;
      box.SetCaption("&Check");
      box.SetCTL3D(ctl3d);
      box.SetDisabledColor(Qt::yellow);
      box.SetState(cbGrayed);
      box.setEnabled(false);
      EXPECT_FALSE(box.grab().isNull());
    }
  SetUsesNewStyleControls(true);
}

TEST(TFixedRadioButton, CheckingUnchecksSiblingsOnly) {
  QWidget form;
  auto* groupA = new QWidget(&form);
  auto* groupB = new QWidget(&form);
  auto* a1 = new TFixedRadioButton(groupA);
  auto* a2 = new TFixedRadioButton(groupA);
  auto* b1 = new TFixedRadioButton(groupB);
  EXPECT_EQ(a1->size(), QSize(113, 17));
  QAction action;
  action.setCheckable(true);
  action.setChecked(true);
  // a2 is bound to a checked action, so unchecking a2 must also uncheck the action.
  a2->SetAction(&action);
  // b1 has a different parent and stays checked when a1 is checked.
  b1->SetChecked(true);
  QSignalSpy clicks(a1, &TFixedRadioButton::OnClick);
  a1->SetChecked(true);
  EXPECT_TRUE(a1->Checked());
  EXPECT_FALSE(a2->Checked());
  EXPECT_FALSE(action.isChecked());
  EXPECT_TRUE(b1->Checked());
  EXPECT_TRUE(a1->TabStop());
  // Only the checked button of a group keeps its tab stop.
  EXPECT_FALSE(a2->TabStop());
  // The single click comes from SetChecked on a1.
  EXPECT_EQ(clicks.count(), 1);
}

TEST(TFixedRadioButton, DrawHandlerDrawsInsteadAndDoubleClickIsPassedOn) {
  TFixedRadioButton r;
  int drawn = 0;
  // With OnDrawItem set, painting calls the handler with the full client rectangle instead of
  // drawing the button itself.
  r.OnDrawItem = [&](TFixedRadioButton* sender, const TFixedDrawItem& di) {
    EXPECT_EQ(sender, &r);
    EXPECT_EQ(di.Rect, r.rect());
    ++drawn;
  };
  r.grab();
  EXPECT_EQ(drawn, 1);
  QSignalSpy doubles(&r, &TFixedRadioButton::OnDoubleClick);
  QTest::mouseDClick(&r, Qt::LeftButton);
  EXPECT_EQ(doubles.count(), 1);
}

}  // namespace
}  // namespace rudoz::ui
