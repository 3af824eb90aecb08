/*
 * Runs ApplyFormStyle on a small form once with new-style controls on and once with them off. It
 * checks the form font, which controls get a 3D look in each mode, and that exactly one space-bar
 * cycler is added and works.
 */
#include "ui/form_style.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "ui/combo_box_space_bar_cycler.h"
#include "ui/fixed_check_box.h"
#include "ui/fixed_combo_box.h"
#include "ui/kit_settings.h"

namespace rudoz::ui {
namespace {

TEST(ApplyFormStyle, FontThreeDLookAndCycler) {
  for (bool newStyle : {true, false}) {
    // A global setting; the test sets it back to true at the end so later tests see the usual
    // value.
    SetUsesNewStyleControls(newStyle);
    QWidget form;
    auto* panel = new QWidget(&form);
    auto* edit = new QLineEdit(panel);
    auto* check = new TFixedCheckBox(panel);
    auto* combo = new TFixedComboBox(&form);
    combo->addItems({"A", "B"});
    ApplyFormStyle(&form);
    EXPECT_EQ(UsesNewStyleControls(), newStyle);
    EXPECT_EQ(form.font().family(), "Tahoma");
    EXPECT_EQ(form.font().pointSize(), 8);
    // The edit has no font of its own, so it inherits the form's font through the panel.
    EXPECT_EQ(edit->font().family(), "Tahoma");  // through the parent font
    // The check box is 3D in both modes, while the edit and the panel follow the setting.
    EXPECT_TRUE(Ctl3D(check));
    EXPECT_EQ(Ctl3D(edit), newStyle);
    EXPECT_EQ(Ctl3D(panel), newStyle);
    EXPECT_EQ(form.findChildren<TComboBoxSpaceBarCycler*>().size(), 1);
    form.show();
    // From index 1 of two items, space wraps to 0, which shows the cycler is attached.
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Space);
    EXPECT_EQ(combo->currentIndex(), 0);
  }
  SetUsesNewStyleControls(true);
}

}  // namespace
}  // namespace rudoz::ui
