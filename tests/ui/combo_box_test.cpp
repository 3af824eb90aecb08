/*
 * Tests a fixed combo box's item list, its placeholder painting and its palette when disabled, and
 * the space-bar cycler that steps the box under focus. The item list reads out-of-range indexes as
 * empty strings and throws EOutOfResources when inserting beyond the box's maximum count. The
 * placeholder tests show the form, grab a widget's image and look for the exact placeholder
 * colour. The cycler test puts four kinds of box on one form and presses space on each in turn.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "ui/combo_box_space_bar_cycler.h"
#include "ui/fixed_combo_box.h"

namespace rudoz::ui {
namespace {

// Scans every pixel for an exact match, so it only finds the colour if some drawn pixel hits it
// exactly, not just blended edges; an empty image gives false.
bool HasColour(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == colour) return true;
  return false;
}

TEST(TFixedComboBox, ItemListReadsAndRefuses) {
  TFixedComboBox combo;
  TFixedComboBoxStrings& items = combo.Items();
  EXPECT_EQ(items.Add("A"), 0);
  // Inserting at 0 pushes "A" from index 0 to index 1.
  items.Insert(0, "Z");
  EXPECT_EQ(items.Get(0), "Z");
  EXPECT_EQ(items.Get(1), "A");
  // Reads past the end and at negative indexes give an empty string rather than throwing.
  EXPECT_EQ(items.Get(5), "");
  EXPECT_EQ(items.Get(-1), "");
  // Two items are already present, so the cap of 2 makes the next Add fail.
  combo.setMaxCount(2);
  try {
    items.Add("B");
    FAIL() << "no error";
  } catch (const EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Unable to insert a line");
  }
  // A refused insert leaves the list as it was, so the count stays 2 after both failures.
  EXPECT_THROW(items.Insert(9, "C"), EOutOfResources);
  EXPECT_EQ(items.Count(), 2);
}

TEST(TFixedComboBox, PlaceholderShowsWhileNothingIsSelected) {
  QWidget form;
  auto* combo = new TFixedComboBox(&form);
  combo->SetStyle(csDropDownList);
  combo->resize(150, 22);
  combo->addItems({"A", "B"});
  // An index of -1 leaves nothing selected, which is the state in which the empty text is painted.
  combo->setCurrentIndex(-1);
  combo->SetEmptyText("Choose a company");
  combo->SetEmptyTextColor(QColor(255, 0, 0));
  form.show();
  EXPECT_TRUE(HasColour(combo->grab().toImage(), QColor(255, 0, 0)));
  combo->setCurrentIndex(1);
  EXPECT_FALSE(HasColour(combo->grab().toImage(), QColor(255, 0, 0)));
}

TEST(TFixedComboBox, EditablePlaceholderOnlyWhileEnabledAndEmpty) {
  QWidget form;
  auto* combo = new TFixedComboBox(&form);
  combo->SetStyle(csDropDown);
  combo->resize(150, 22);
  combo->SetEmptyText("Company");
  combo->SetEmptyTextColor(QColor(255, 0, 0));
  form.show();
  // In drop-down style the placeholder belongs to the line edit, so its own grab is searched.
  EXPECT_TRUE(HasColour(combo->lineEdit()->grab().toImage(), QColor(255, 0, 0)));
  combo->lineEdit()->setText("Shop");
  EXPECT_FALSE(HasColour(combo->lineEdit()->grab().toImage(), QColor(255, 0, 0)));
  combo->lineEdit()->clear();
  // The text is cleared first, so only the disabled state can be what hides the placeholder here.
  combo->setEnabled(false);
  EXPECT_FALSE(HasColour(combo->lineEdit()->grab().toImage(), QColor(255, 0, 0)));
}

TEST(TFixedComboBox, DrawEnabledGreysTheDisabledBoxAndRestoresIt) {
  TFixedComboBox combo;
  QPalette pal = combo.palette();
  pal.setColor(QPalette::Base, QColor(1, 2, 3));
  combo.setPalette(pal);
  // Set before disabling, so the palette swap is made when the enabled state changes.
  combo.SetDrawEnabled(true);
  combo.setEnabled(false);
  EXPECT_EQ(combo.palette().color(QPalette::Disabled, QPalette::Base),
            combo.palette().color(QPalette::Active, QPalette::Button));
  combo.setEnabled(true);
  // Enabling again brings back the custom base colour 1, 2, 3 that was set before.
  EXPECT_EQ(combo.palette().color(QPalette::Active, QPalette::Base), QColor(1, 2, 3));
}

TEST(TComboBoxSpaceBarCycler, SpaceStepsAndWraps) {
  QWidget form;
  auto* list = new TFixedComboBox(&form);
  list->SetStyle(csDropDownList);
  list->addItems({"A", "B", "C"});
  auto* plain = new QComboBox(&form);
  plain->addItems({"X", "Y"});
  auto* editable = new TFixedComboBox(&form);
  editable->SetStyle(csDropDown);
  editable->addItems({"1", "2"});
  auto* own = new TFixedComboBox(&form);
  own->SetStyle(csDropDownList);
  own->addItems({"P", "Q"});
  // A box with its own key handler is expected to keep its item when space is pressed.
  own->OnKeyDown = [](QKeyEvent*) { return false; };
  // One cycler parented to the form serves every box on it.
  new TComboBoxSpaceBarCycler(&form);
  form.show();

  // From the last of three items, space wraps to "A", then steps on to "B".
  list->setCurrentIndex(2);
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(list->currentText(), "A");
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(list->currentText(), "B");
  // With nothing selected, space picks the first item.
  plain->setCurrentIndex(-1);
  QTest::keyClick(plain, Qt::Key_Space);
  EXPECT_EQ(plain->currentText(), "X");
  editable->setCurrentIndex(0);
  // Selecting all first means the typed space replaces "1", so the text is exactly one space.
  editable->lineEdit()->selectAll();
  QTest::keyClick(editable->lineEdit(), Qt::Key_Space);
  EXPECT_EQ(editable->lineEdit()->text(), " ");  // typed, not cycled
  own->setCurrentIndex(0);
  // Any popup is closed before and after the key press, so the current text is read from the
  // closed box.
  own->hidePopup();
  QTest::keyClick(own, Qt::Key_Space);
  own->hidePopup();
  EXPECT_EQ(own->currentText(), "P");
}

}  // namespace
}  // namespace rudoz::ui
