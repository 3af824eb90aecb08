/*
 * Tests input elements in rich label markup: how type names and modal results are read, which
 * control each type creates, and how controls are named and placed on the label's parent. It also
 * covers property attributes, event callbacks and markup handlers found by name on the owner form,
 * and how the label's enabled and visible states reach the controls. Controls are made when the
 * label paints, so each test paints before looking controls up by name.
 */
#include "ui/label_inputs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "rich_label_fixture.h"
#include "ui/fixed_check_box.h"
#include "ui/fixed_radio_button.h"
#include "ui/published_properties.h"

using namespace rudoz;
using namespace rudoz::ui;
using rudoz::testing::RichLabelFixture;

namespace {

// A form that publishes a method for markup handlers.
class Form : public QWidget {
  Q_OBJECT
 public:
  // Counts calls to the slot named in markup.
  int clicks = 0;
 public slots:
  // Found by name at run time, so the class needs Q_OBJECT and the moc file included at the end.
  void btnGoClick(QObject*) { ++clicks; }
};

}  // namespace

class LabelInputs : public RichLabelFixture {
 protected:
  // Looks a created control up by object name; null if it is missing or of another type.
  template <class T>
  T* Control(const char* name) {
    return qobject_cast<T*>(label->FindComponent(QString::fromLatin1(name)));
  }
};

TEST(InputNames, TypesAndModalResults) {
  struct Case {
    const char* name;
    TInputType type;
  } types[] = {{"button", itButton}, {"CHECK", itCheck},       {"radio", itRadio}, {"edit", itEdit},
               {"memo", itMemo},     {"dropdown", itDropdown}, {"combo", itCombo}, {"label", itLabel},
               {"date", itDate},     {"time", itTime},         {"slider", itNone}};
  // Type names match case-insensitively, and an unknown type such as "slider" gives itNone.
  for (const Case& c : types) EXPECT_EQ(InputTypeOf(c.name), c.type) << c.name;
  // Results are named with an mr prefix in any case, or given as plain numbers; the table fixes
  // "mrmrRetry" as 4, "mrRetry" as 0 and the empty string as 0.
  struct Result {
    const char* text;
    int value;
  } results[] = {{"mrOk", 1}, {"MRCANCEL", 2}, {"mrmrRetry", 4}, {"mrRetry", 0}, {"mrNo", 7}, {"6", 6}, {"", 0}};
  for (const Result& r : results) EXPECT_EQ(ModalResultOf(r.text), r.value) << r.text;
}

TEST_F(LabelInputs, EveryTypeIsCreatedOnceNamedAndPlacedOnTheParent) {
  label->setObjectName("lbl");
  label->move(5, 7);
  label->SetCaption(
      "<input type=\"button\" tag=\"1\" caption=\"Go\" result=\"mrOk\" default=\"true\"/>"
      "<input type=\"check\" tag=\"1\" caption=\"Check\" checked=\"true\"/>"
      "<input type=\"radio\" tag=\"1\" caption=\"Radio\"/>"
      "<input type=\"edit\" tag=\"1\" caption=\"12\" updown=\"true\"/>"
      "<input type=\"memo\" tag=\"1\" caption=\"memo\"/>"
      "<input type=\"dropdown\" tag=\"1\" choices=\"a,b,c\" caption=\"b\"/>"
      "<input type=\"combo\" tag=\"1\" choices=\"a,b\" caption=\"zz\"/>"
      "<input type=\"label\" tag=\"1\" caption=\"&lt;b&gt;nested&lt;/b&gt;\"/>"
      "<input type=\"date\" tag=\"1\" caption=\"24.12.2020\"/>"
      "<input type=\"time\" tag=\"1\" caption=\"not a time\"/>"
      "<input type=\"button\" tag=\"1\" caption=\"Again\"/>"
      "<input type=\"button\" tag=\"x\"/><input type=\"slider\" tag=\"1\"/>");
  Paint();
  std::vector<QString> names;
  for (QObject* c : label->Components()) names.push_back(c->objectName());
  // Names are the label name, type and tag; a second button with tag 1 gets "_2", the up-down
  // comes before its edit, and the "x"-tagged button and the slider make nothing.
  EXPECT_EQ(names, (std::vector<QString>{"lbl_button_1", "lbl_check_1", "lbl_radio_1", "lbl_edit_1_UpDown",
                                         "lbl_edit_1", "lbl_memo_1", "lbl_dropdown_1", "lbl_combo_1", "lbl_label_1",
                                         "lbl_date_1", "lbl_time_1", "lbl_button_1_2"}));
  auto* button = Control<QPushButton>("lbl_button_1");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->parentWidget(), &form);
  EXPECT_EQ(button->property("ModalResult").toInt(), 1);
  EXPECT_TRUE(button->isDefault());
  // A button is its caption's width plus 20, and controls are placed left to right from the
  // label's x of 5.
  EXPECT_EQ(button->width(), Width("Go") + 20);
  EXPECT_EQ(button->x(), 5);
  EXPECT_EQ(Control<TFixedCheckBox>("lbl_check_1")->x(), 5 + button->width());
  EXPECT_TRUE(Control<TFixedCheckBox>("lbl_check_1")->Checked());
  // A check box is its caption's width plus 24.
  EXPECT_EQ(Control<TFixedCheckBox>("lbl_check_1")->width(), Width("Check") + 24);
  EXPECT_EQ(Control<QLineEdit>("lbl_edit_1")->text(), "12");
  EXPECT_EQ(Control<QComboBox>("lbl_dropdown_1")->currentText(), "b");
  // The caption isn't among the choices, so nothing is selected.
  EXPECT_EQ(Control<QComboBox>("lbl_combo_1")->currentIndex(), -1);  // caption not among the choices
  // The escaped caption becomes the nested label's markup.
  EXPECT_EQ(Control<TKVPOSRichLabel>("lbl_label_1")->Caption(), "<b>nested</b>");
  // The date caption is read as day, month, year.
  EXPECT_EQ(Control<QDateTimeEdit>("lbl_date_1")->date(), QDate(2020, 12, 24));
  EXPECT_EQ(Control<QPushButton>("lbl_button_1")->property("Tag").toInt(), 1);
  // The up-down steps its edit.
  auto* upDown = Control<TUpDown>("lbl_edit_1_UpDown");
  ASSERT_TRUE(upDown);
  // One step up takes the edit from 12 to 13.
  upDown->Step(1);
  EXPECT_EQ(Control<QLineEdit>("lbl_edit_1")->text(), "13");
  // Painting again creates nothing new; the name was written back.
  const auto count = label->Components().size();
  // A second paint finds the controls by the names written back into the elements and creates
  // none.
  Paint();
  EXPECT_EQ(label->Components().size(), count);
  EXPECT_NE(label->Document()->DocumentElement()->ChildAt(0)->GetXML().find("name=\"lbl_button_1\""),
            std::string::npos);
}

TEST_F(LabelInputs, PropertyAttributesByKind) {
  label->SetCaption(
      "<input type=\"check\" tag=\"1\" caption=\"Bold\" Font.Style=\"[fsBold,fsItalic]\" Hint=\"tip\" "
      "Alignment=\"taLeftJustify\" Tag=\"99\" Font.Size=\"12\"/>"
      "<input type=\"check\" tag=\"2\" caption=\"Plain\" Font.Style=\"fsBold\" Alignment=\"taNowhere\"/>"
      "<input type=\"edit\" tag=\"1\" MaxLength=\"5\" ReadOnly=\"True\" Opacity=\"0.5\" Accelerator=\"Q\" Data=\"d\" "
      "Cursor=\"13\" Width=\"77\" Bogus=\"1\" Font.Bogus=\"1\" Hint.Length=\"3\"/>");
  Paint();
  auto* bold = Control<TFixedCheckBox>("_check_1");
  ASSERT_TRUE(bold);
  EXPECT_TRUE(bold->font().bold());
  EXPECT_TRUE(bold->font().italic());
  EXPECT_EQ(bold->font().pointSize(), 12);
  EXPECT_EQ(bold->toolTip(), "tip");
  EXPECT_EQ(bold->Alignment(), taLeftJustify);
  // Tag="99" is overwritten by the element's tag of 1.
  EXPECT_EQ(bold->property("Tag").toInt(), 1);  // the element's tag is set after the attributes
  auto* plain = Control<TFixedCheckBox>("_check_2");
  // A style without brackets is read as the empty set, so the font isn't bold.
  EXPECT_FALSE(plain->font().bold());  // not a set: the empty set
  // An unknown alignment name leaves the check box at taRightJustify.
  EXPECT_EQ(plain->Alignment(), taRightJustify);
  auto* edit = Control<QLineEdit>("_edit_1");
  // Holds the published properties that QLineEdit lacks, such as cursor, opacity and data.
  TPublished* published = TPublished::Of(edit);
  EXPECT_EQ(edit->maxLength(), 5);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_EQ(edit->width(), 77);
  EXPECT_EQ(published->Cursor(), 13);
  EXPECT_EQ(published->Opacity(), 0.5);
  EXPECT_EQ(published->Accelerator(), QChar('Q'));
  EXPECT_EQ(published->Data(), QVariant(QStringLiteral("d")));
}

TEST_F(LabelInputs, EventsAndMarkupMethods) {
  Form owner;
  owner.resize(400, 300);
  // The owner is a Form, so the OnClick handler name can be found on it.
  auto* own = new TKVPOSRichLabel(&owner);
  std::vector<std::string> seen;
  own->Events.OnInputClick = [&](QObject* s) { seen.push_back("click " + s->objectName().toStdString()); };
  own->Events.OnInputChanged = [&](QObject* s) { seen.push_back("changed " + s->objectName().toStdString()); };
  own->Events.OnInputParentChanged = [&](QObject* s) { seen.push_back("parent " + s->objectName().toStdString()); };
  own->Events.OnAfterInputControlCreated = [&](QObject* s) {
    seen.push_back("created " + s->objectName().toStdString());
  };
  own->Events.OnBeforeAllControlsDestroy = [&](QObject*) { seen.push_back("destroy"); };
  own->SetCaption(
      "<input type=\"button\" tag=\"1\" name=\"btnA\"/><input type=\"button\" tag=\"2\" name=\"btnB\" "
      "OnClick=\"btnGoClick\"/>"
      "<input type=\"edit\" tag=\"3\" name=\"ebx\"/>");
  // Grabbing paints the label, which creates the controls.
  own->grab();
  seen.erase(seen.begin());  // the parse's own destroy event
  // Every control is reported created before any is reported reparented.
  EXPECT_EQ(seen, (std::vector<std::string>{"created btnA", "created btnB", "created ebx", "parent btnA", "parent btnB",
                                            "parent ebx"}));
  seen.clear();
  QTest::mouseClick(qobject_cast<QWidget*>(own->FindComponent("btnA")), Qt::LeftButton);
  QTest::mouseClick(qobject_cast<QWidget*>(own->FindComponent("btnB")), Qt::LeftButton);
  qobject_cast<QLineEdit*>(own->FindComponent("ebx"))->setText("x");
  // btnB's click goes to its markup handler, so only btnA reaches OnInputClick.
  EXPECT_EQ(seen, (std::vector<std::string>{"click btnA", "changed ebx"}));
  EXPECT_EQ(owner.clicks, 1);
  seen.clear();
  // An empty caption fires the destroy event once and removes every control.
  own->SetCaption("");
  EXPECT_EQ(seen, std::vector<std::string>{"destroy"});
  EXPECT_TRUE(own->Components().empty());
}

TEST_F(LabelInputs, EnabledVisibleAndADisabledLabelLeavesControlsInPlace) {
  label->SetCaption("<input type=\"edit\" tag=\"1\" name=\"ebx\"/>");
  Paint();
  auto* edit = Control<QLineEdit>("ebx");
  const QPoint before = edit->pos();
  label->setEnabled(false);
  // Disabling the label disables its controls.
  EXPECT_FALSE(edit->isEnabled());
  label->move(50, 50);
  Paint();
  // While the label is disabled, painting leaves the controls in place after the label moves.
  EXPECT_EQ(edit->pos(), before);
  label->setEnabled(true);
  Paint();
  // Once enabled, the next paint moves the edit by the label's 50, 50 offset.
  EXPECT_EQ(edit->pos(), before + QPoint(50, 50));
  label->setVisible(false);
  // Hiding the label hides its controls.
  EXPECT_FALSE(edit->isVisibleTo(&form));
  // Without a parent window the element is skipped.
  TKVPOSRichLabel orphan;
  // The label has no parent window, so the input element makes nothing.
  orphan.SetCaption("<input type=\"edit\" tag=\"1\"/>x");
  orphan.grab();
  EXPECT_TRUE(orphan.Components().empty());
}

#include "label_inputs_test.moc"
