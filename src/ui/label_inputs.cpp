// The rich label's input elements: real controls placed in the text flow.
#include "ui/label_inputs.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOption>
#include <algorithm>
#include <set>

#include "platform/ignore_case.h"
#include "platform/str_to_int.h"
#include "ui/fixed_check_box.h"
#include "ui/fixed_combo_box.h"
#include "ui/fixed_radio_button.h"
#include "ui/kit_settings.h"
#include "ui/published_properties.h"
#include "ui/qt_text.h"
#include "ui/rich_label.h"
#include "ui/rich_walk.h"
#include "xml/my_xml.h"

namespace rudoz::ui {
namespace {

using platform::EqualsIgnoreCase;

// The order matches TInputType: InputTypeOf casts the index to it, and InputTypeName indexes by
// it.
constexpr const char* kTypeNames[] = {"button",   "check", "radio", "edit", "memo",
                                      "dropdown", "combo", "label", "date", "time"};

bool IsTrue(const std::string& v) { return EqualsIgnoreCase(v, "true"); }

// When the control's published properties name both a target and a method for this event, the
// method is invoked by name, first with the control as argument and then without. Only otherwise
// does the label's own handler run.
void Emit(QWidget* control, bool click, TKVPOSRichLabel* label) {
  TPublished* published = TPublished::Of(control);
  QObject* target = click ? published->ClickTarget.data() : published->ChangeTarget.data();
  const QString method = click ? published->OnClick() : published->OnChange();
  if (target && !method.isEmpty()) {
    // A method named by markup replaces the label's handler.
    if (!QMetaObject::invokeMethod(target, method.toLatin1().constData(), Q_ARG(QObject*, control)))
      QMetaObject::invokeMethod(target, method.toLatin1().constData());
    return;
  }
  if (click)
    label->DoInputClick(control);
  else
    label->DoInputChanged(control);
}

}  // namespace

TInputType InputTypeOf(std::string_view name) {
  // Case-insensitive linear search; an empty or unknown name gives itNone.
  for (int i = 0; i < 10; ++i)
    if (EqualsIgnoreCase(kTypeNames[i], name)) return static_cast<TInputType>(i);
  return itNone;
}

const char* InputTypeName(TInputType type) { return type < itNone ? kTypeNames[type] : ""; }

// A known name gives its position plus one, so mrOk is 1 and mrNo is 7, as in TModalResult. Other
// text is read as a number, and non-numeric text gives 0.
int ModalResultOf(std::string_view text) {
  static constexpr std::string_view kNames[] = {"mrOk",     "mrCancel", "mrAbort", "mrmrRetry",
                                                "mrIgnore", "mrYes",    "mrNo"};
  for (int i = 0; i < 7; ++i)
    if (EqualsIgnoreCase(kNames[i], text)) return i + 1;
  return platform::StrToIntDef(text, 0);
}

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) { resize(17, 21); }

void TUpDown::Step(int delta) {
  if (!associate_) return;
  // Non-numeric text counts as 0. The sum is taken in 64 bits and clamped to the 32-bit range, so
  // 2147483647 stepped up stays 2147483647.
  const std::int64_t value = platform::StrToIntDef(FromQString(associate_->text()), 0);
  associate_->setText(QString::number(std::clamp<std::int64_t>(value + delta, INT32_MIN, INT32_MAX)));
}

void TUpDown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption option;
  option.initFrom(this);
  // The upper arrow gets half the height and the lower one the rest: a height of 21 gives 10 and
  // 11.
  const int half = height() / 2;
  for (int i = 0; i < 2; ++i) {
    option.rect = QRect(0, i * half, width(), i == 0 ? half : height() - half);
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &p, this);
    style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &option, &p, this);
  }
}

void TUpDown::mousePressEvent(QMouseEvent* event) {
  // A press in the upper half steps up by one; a press in the lower half steps down by one.
  if (isEnabled()) Step(event->position().y() < height() / 2 ? 1 : -1);
}

// Runs each time the walk meets an input element, in both measuring and drawing passes. The
// control is created on the first pass and found by name afterwards. It is then wrapped into the
// line and placed when drawing, and its size is added to the flow.
void TKVPOSRichLabel::PlaceInput(RichWalk& walk, xml::TMyXMLElement& e) {
  // The attribute names; every one read below is taken out, the rest are properties.
  std::vector<std::string> rest;
  if (xml::TMyXMLNodeList* attrs = e.GetAttributes())
    for (xml::TMyXMLNode* a : *attrs) rest.emplace_back(a->Name());
  // Sorted by case-folded name, so the leftover attributes are applied as properties in that
  // order.
  std::sort(rest.begin(), rest.end(),
            [](const std::string& a, const std::string& b) { return platform::FoldCase(a) < platform::FoldCase(b); });
  // Attribute names are matched ignoring case.
  auto take = [&](std::string_view name) {
    std::string value;
    // Every attribute matching the name is removed, and the value is that of the last one matched.
    std::erase_if(rest, [&](const std::string& a) {
      if (!EqualsIgnoreCase(a, name)) return false;
      value = e.GetAttribute(a);
      return true;
    });
    return value;
  };
  const TInputType type = InputTypeOf(take("type"));
  // Without a known type, or a tag that is a whole number, the element takes no space in the flow.
  if (type == itNone) return;
  const auto tag = platform::TryStrToInt(take("tag"));
  if (!tag) return;
  const std::string align = take("align");
  const int result = ModalResultOf(take("result"));
  // Sizes are clamped to 0 through 65536; 0 means not given.
  const int width = std::clamp(platform::StrToIntDef(take("width"), 0), 0, 1 << 16);
  const int height = std::clamp(platform::StrToIntDef(take("height"), 0), 0, 1 << 16);
  const QString caption = ToQString(take("caption"));
  QString name = ToQString(take("name"));
  const bool isDefault = IsTrue(take("default"));
  const bool checked = IsTrue(take("checked"));
  const bool updown = type == itEdit && IsTrue(take("updown"));
  const QString choices = ToQString(take("choices"));
  if (name.isEmpty()) {
    // The generated name is written back into the element, so later passes find the same control.
    // For example, label lbl with a check of tag 3 asks UniqueName for lbl_check_3.
    name = UniqueName(QStringLiteral("%1_%2_%3").arg(objectName(), QLatin1String(InputTypeName(type))).arg(*tag));
    e.SetAttribute("name", FromQString(name));
  }
  // Without a parent, nothing is created or placed, though a generated name has already been
  // stored.
  if (!parentWidget()) return;

  auto* control = qobject_cast<QWidget*>(FindComponent(name));
  auto* upDown = updown ? qobject_cast<TUpDown*>(FindComponent(name + QStringLiteral("_UpDown"))) : nullptr;
  RichFont& font = walk.Font();
  if (!control) {
    const int textWidth = font.Width(caption);
    // Default widths are the caption's width in the walk's font plus a fixed margin per type.
    // Edits, memos, labels and pickers have none and keep their own width.
    int defaultWidth = 0;
    switch (type) {
      case itButton: {
        auto* button = new QPushButton(caption);
        button->setProperty("ModalResult", result);
        button->setDefault(isDefault);
        connect(button, &QPushButton::clicked, this, [this, button] { Emit(button, true, this); });
        control = button;
        defaultWidth = textWidth + 20;
        break;
      }
      case itCheck:
      case itRadio: {
        TFixedButtonControl* box = type == itCheck ? static_cast<TFixedButtonControl*>(new TFixedCheckBox())
                                                   : static_cast<TFixedButtonControl*>(new TFixedRadioButton());
        box->SetCaption(caption);
        box->SetChecked(checked);
        box->setFont(font.Font);
        connect(box, &TFixedButtonControl::OnClick, this, [this, box] { Emit(box, true, this); });
        control = box;
        defaultWidth = textWidth + 24;
        break;
      }
      case itEdit: {
        auto* edit = new QLineEdit(caption);
        if (updown) {
          upDown = new TUpDown();
          AddComponent(upDown);
        }
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { Emit(edit, false, this); });
        control = edit;
        break;
      }
      case itMemo: {
        auto* memo = new QPlainTextEdit(caption);
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] { Emit(memo, false, this); });
        control = memo;
        break;
      }
      case itDropdown:
      case itCombo: {
        auto* combo = new TFixedComboBox();
        combo->setEditable(type == itCombo);
        connect(combo, &QComboBox::activated, this, [this, combo] { Emit(combo, true, this); });
        connect(combo, &QComboBox::currentTextChanged, this, [this, combo] { Emit(combo, false, this); });
        control = combo;
        defaultWidth = textWidth + 34;
        break;
      }
      case itLabel: {
        auto* nested = new TKVPOSRichLabel();
        nested->SetWordWrap(walk.WordWrap());
        nested->SetAutoSize(true);
        nested->SetAlignment(EqualsIgnoreCase(align, "center")                                       ? taCenter
                             : EqualsIgnoreCase(align, "bottom") || EqualsIgnoreCase(align, "right") ? taRightJustify
                                                                                                     : taLeftJustify);
        // The nested label gets a copy of this label's event handlers, so its inputs report
        // through the same callbacks.
        nested->Events = Events;
        nested->SetQCaption(caption);
        control = nested;
        break;
      }
      default: {
        // Reached only by the date and time types. A caption that does not parse in the display
        // format starts from the current date or time.
        auto* picker = new QDateTimeEdit();
        picker->setCalendarPopup(type == itDate);
        picker->setDisplayFormat(type == itDate ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("HH:mm:ss"));
        const QDateTime now = QDateTime::currentDateTime();
        if (type == itDate) {
          const QDate d = QDate::fromString(caption, QStringLiteral("dd.MM.yyyy"));
          picker->setDate(d.isValid() ? d : now.date());
        } else {
          const QTime t = QTime::fromString(caption, QStringLiteral("HH:mm:ss"));
          picker->setTime(t.isValid() ? t : now.time());
        }
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this, picker] { Emit(picker, false, this); });
        control = picker;
        break;
      }
    }
    control->hide();
    // A control that was never shown has no size of its own yet: start from what it needs.
    if (type != itLabel && control->sizeHint().isValid()) control->resize(control->sizeHint());
    AddComponent(control);
    // Attributes not taken above are set as published property paths on the control.
    for (const std::string& attribute : rest) TPublished::SetPath(control, attribute, e.GetAttribute(attribute), this);
    // Width comes from the attribute, then the type's default, then the current size. Without a
    // width attribute, a button caption 40 wide gives 60.
    const int w = width > 0 ? width : defaultWidth > 0 ? defaultWidth : control->width();
    control->resize(w, control->height());
    control->setObjectName(name);
    control->setProperty("Tag", *tag);
    if (upDown) upDown->setObjectName(name + QStringLiteral("_UpDown"));
    if (height > 0) control->resize(control->width(), height);
    if (auto* nested = qobject_cast<TKVPOSRichLabel*>(control)) {
      // A nested label without a width stops wrapping, one with a width but no height wraps, and
      // one with both keeps a fixed size. AdjustBounds then sizes it.
      if (height <= 0) nested->resize(nested->width(), 0);
      if (nested->width() < 1)
        nested->SetWordWrap(false);
      else if (nested->height() < 1)
        nested->SetWordWrap(true);
      else
        nested->SetAutoSize(false);
      nested->AdjustBounds();
    }
    if (Events.OnAfterInputControlCreated) Events.OnAfterInputControlCreated(control);
  }

  // The up-down's width counts with the control's for wrapping and for the pen advance.
  const int extra = upDown ? upDown->width() : 0;
  walk.WrapFor(control->width() + extra);
  const QPoint pen = walk.Pen();
  const int h = font.Height;
  int y = pen.y();
  // Buttons centre on the text line unless aligned top or bottom; other inputs centre only when
  // asked. A 13-pixel line and a 21-pixel control give y = pen.y() - 4. Nested labels keep the
  // line's top.
  const bool vcentre = type == itButton ? !EqualsIgnoreCase(align, "top") && !EqualsIgnoreCase(align, "bottom")
                                        : EqualsIgnoreCase(align, "center");
  if (type != itLabel) {
    if (vcentre)
      y = pen.y() + (h - control->height()) / 2;
    else if (EqualsIgnoreCase(align, "bottom"))
      y = pen.y() + h - control->height();
  }
  // A control is placed only in drawing passes, and only when it fits above the walk rect's bottom
  // or partial drawing is on. A disabled label still places controls that have no parent yet.
  if ((isEnabled() || !control->parentWidget()) &&
      (drawPartial_ || static_cast<std::int64_t>(y) + control->height() <= walk.Rect().Bottom - 1) &&
      walk.WalkMode() == RichWalk::wmDraw) {
    int top = y + this->y();
    // Check boxes and radio buttons move up by half the difference between their height and their
    // font's line height.
    if (type == itCheck || type == itRadio) top -= (control->height() - QFontMetrics(control->font()).height()) / 2;
    const int left = pen.x() + this->x();
    // Controls are siblings of the label in its parent, so the label's position is added.
    // Reparenting happens once: it copies the enabled and visible state, and the rudozHidden
    // property keeps a control hidden.
    if (control->parentWidget() != parentWidget()) {
      control->setParent(parentWidget());
      SetCtl3D(control, true);
      control->setEnabled(isEnabled());
      control->setVisible(isVisible() && !control->property("rudozHidden").toBool());
      if (upDown) {
        upDown->setParent(parentWidget());
        upDown->setVisible(isVisible());
      }
      DoInputParentChanged(control);
    }
    control->move(left, top);
    if (upDown) {
      upDown->setGeometry(left + control->width(), top, upDown->width(), control->height());
      // The edit is attached once, and its text is reset to the caption at that moment.
      if (auto* edit = qobject_cast<QLineEdit*>(control); edit && upDown->Associate() != edit) {
        upDown->SetAssociate(edit);
        edit->setText(caption);
      }
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
      // Choices are filled once with signals blocked, so filling reports no change. The caption
      // then selects its matching item, or none when findText gives -1.
      if (combo->count() == 0 && !choices.isEmpty()) {
        const QSignalBlocker quiet(combo);
        combo->addItems(choices.split(QLatin1Char(',')));
        combo->setCurrentIndex(-1);  // a new list selects nothing by itself
      }
      if (combo->currentIndex() < 0 && !caption.isEmpty()) combo->setCurrentIndex(combo->findText(caption));
    }
  }
  // Only the measuring pass widens the extent, and the width only without word wrap.
  if (walk.WalkMode() == RichWalk::wmCalc) {
    if (!walk.WordWrap()) walk.ReachX(pen.x() + control->width() + extra);
    walk.ReachY(y + control->height());
  }
  // Both passes advance the pen and grow the line down to the control's bottom.
  walk.MovePen(control->width() + extra);
  walk.GrowLine(y + control->height() - pen.y());
}

}  // namespace rudoz::ui
