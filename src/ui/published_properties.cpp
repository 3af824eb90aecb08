/*
 * Lets markup set properties of controls by dotted path through Qt's meta-object system.
 * TPublished::Of attaches one published object per control, found again by its object name. Its
 * properties become the control's widget calls after testing which widget class the control is,
 * and TFontPublished does the same for the font. SetPath records the label whose windows provide
 * event methods, walks the path through QObject-pointer properties, and converts the value text to
 * the last property's type. Event setters then resolve the method name against the label's
 * ancestor windows.
 */
#include "ui/published_properties.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QWidget>

#include "platform/str_to_int.h"
#include "ui/fixed_button_control.h"
#include "ui/qt_text.h"
#include "ui/rich_label.h"

namespace rudoz::ui {
namespace {

int FindProperty(const QMetaObject* mo, const QString& name) {
  // Property names compare ignoring case, and the first match in meta-object order wins. Inherited
  // properties are included, since propertyCount counts them.
  for (int i = 0; i < mo->propertyCount(); ++i)
    if (QString::fromLatin1(mo->property(i).name()).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// A component named "Owner.Name" (the application's top-level window Owner) or "Name" (in the
// label's top-level window).
QObject* FindComponentByPath(const QString& text, TKVPOSRichLabel* label) {
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  QObject* owner = nullptr;
  QString name = text;
  if (dot >= 0) {
    // The loop does not stop at a match, so when several top-level windows have that name the last
    // one listed becomes the owner.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName().compare(text.left(dot), Qt::CaseInsensitive) == 0) owner = top;
    name = text.mid(dot + 1);
  } else if (label) {
    // Without a label there is no owner for a plain name, and the lookup yields nullptr.
    owner = label->window();
  }
  if (!owner || name.isEmpty()) return nullptr;
  // findChildren searches all descendants, not only direct children; the first one with a matching
  // name wins.
  for (QObject* child : owner->findChildren<QObject*>())
    if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
  return nullptr;
}

// The first window from the label's parent upwards that publishes the method.
QObject* FindMethodTarget(const QString& name, TKVPOSRichLabel* label) {
  if (!label || name.isEmpty()) return nullptr;
  // The search starts at the label's parent, so the label itself is never a target. A method
  // taking either a QObject pointer or nothing qualifies.
  for (QWidget* w = label->parentWidget(); w; w = w->parentWidget()) {
    const QMetaObject* mo = w->metaObject();
    if (mo->indexOfMethod((name + QStringLiteral("(QObject*)")).toLatin1()) >= 0 ||
        mo->indexOfMethod((name + QStringLiteral("()")).toLatin1()) >= 0)
      return w;
  }
  return nullptr;
}

}  // namespace

// The control is the QObject parent, so the font object is deleted with it.
TFontPublished::TFontPublished(QWidget* control) : QObject(control), control_(control) {}
QString TFontPublished::Name() const { return control_->font().family(); }
void TFontPublished::SetName(const QString& name) {
  QFont f = control_->font();
  f.setFamily(name);
  control_->setFont(f);
}
int TFontPublished::Size() const { return control_->font().pointSize(); }
void TFontPublished::SetSize(int size) {
  QFont f = control_->font();
  // The size is clamped to 1..1000 points, so 0 or a negative value becomes 1.
  f.setPointSize(std::clamp(size, 1, 1000));
  control_->setFont(f);
}
// QFont has no colour, so the colour is kept as a dynamic property on the control and read back
// here.
int TFontPublished::Color() const { return static_cast<int>(control_->property("rudozFontColor").toUInt()); }
void TFontPublished::SetColor(int color) {
  control_->setProperty("rudozFontColor", static_cast<uint>(color));
  QPalette p = control_->palette();
  // The same colour goes to the text roles of labels, edits and buttons, and a rich label is also
  // told directly.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(role, ToQColor(static_cast<TColor>(color)));
  control_->setPalette(p);
  if (auto* label = qobject_cast<TKVPOSRichLabel*>(control_)) label->SetFontColor(static_cast<TColor>(color));
}
TFontPublished::TFontStyles TFontPublished::Style() const {
  const QFont f = control_->font();
  TFontStyles s;
  if (f.bold()) s |= fsBold;
  if (f.italic()) s |= fsItalic;
  if (f.underline()) s |= fsUnderline;
  if (f.strikeOut()) s |= fsStrikeOut;
  return s;
}
void TFontPublished::SetStyle(TFontStyles style) {
  QFont f = control_->font();
  // Each flag of the set sets or clears one font style, so a style missing from the set is turned
  // off.
  f.setBold(style & fsBold);
  f.setItalic(style & fsItalic);
  f.setUnderline(style & fsUnderline);
  f.setStrikeOut(style & fsStrikeOut);
  control_->setFont(f);
}

TPublished::TPublished(QWidget* control) : QObject(control), control_(control), font_(new TFontPublished(control)) {
  // Of looks for this object name to reuse the object.
  setObjectName(QStringLiteral("published"));
}

TPublished* TPublished::Of(QWidget* control) {
  // Only direct children are searched, so a child widget's published object is not picked up. When
  // none exists, a new one is created and owned by the control.
  if (auto* p = control->findChild<TPublished*>(QStringLiteral("published"), Qt::FindDirectChildrenOnly)) return p;
  return new TPublished(control);
}

QString TPublished::Text() const {
  // The first matching class decides. A control of no listed class has empty text and ignores
  // writes.
  if (auto* c = qobject_cast<TFixedButtonControl*>(control_)) return c->Caption();
  if (auto* c = qobject_cast<QAbstractButton*>(control_)) return c->text();
  if (auto* c = qobject_cast<QLineEdit*>(control_)) return c->text();
  if (auto* c = qobject_cast<QPlainTextEdit*>(control_)) return c->toPlainText();
  if (auto* c = qobject_cast<QComboBox*>(control_)) return c->currentText();
  if (auto* c = qobject_cast<TKVPOSRichLabel*>(control_)) return c->QCaption();
  if (auto* c = qobject_cast<QDateTimeEdit*>(control_)) return c->text();
  return {};
}
void TPublished::SetText(const QString& text) {
  if (auto* c = qobject_cast<TFixedButtonControl*>(control_))
    c->SetCaption(text);
  else if (auto* c = qobject_cast<QAbstractButton*>(control_))
    c->setText(text);
  else if (auto* c = qobject_cast<QLineEdit*>(control_))
    c->setText(text);
  else if (auto* c = qobject_cast<QPlainTextEdit*>(control_))
    c->setPlainText(text);
  else if (auto* c = qobject_cast<QComboBox*>(control_))
    c->setCurrentText(text);
  else if (auto* c = qobject_cast<TKVPOSRichLabel*>(control_))
    c->SetQCaption(text);
}
TPublished::TBoolean TPublished::Enabled() const { return control_->isEnabled() ? True : False; }
void TPublished::SetEnabled(TBoolean on) { control_->setEnabled(on == True); }
TPublished::TBoolean TPublished::Visible() const {
  // isVisibleTo the parent reports the control's own visibility setting even while the parent is
  // hidden.
  return control_->isVisibleTo(control_->parentWidget()) ? True : False;
}
void TPublished::SetVisible(TBoolean on) {
  // A control without a parent is not shown or hidden here; the requested state is only recorded
  // in the dynamic property.
  if (control_->parentWidget()) control_->setVisible(on == True);
  control_->setProperty("rudozHidden", on != True);
}
QString TPublished::Hint() const { return control_->toolTip(); }
void TPublished::SetHint(const QString& hint) { control_->setToolTip(hint); }
int TPublished::Tag() const { return control_->property("Tag").toInt(); }
void TPublished::SetTag(int tag) { control_->setProperty("Tag", tag); }
int TPublished::Width() const { return control_->width(); }
// Sizes are clamped to 0..65536, so a negative width becomes 0.
void TPublished::SetWidth(int width) { control_->resize(std::clamp(width, 0, 1 << 16), control_->height()); }
int TPublished::Height() const { return control_->height(); }
void TPublished::SetHeight(int height) { control_->resize(control_->width(), std::clamp(height, 0, 1 << 16)); }
void TPublished::SetColor(int color) {
  color_ = color;
  QPalette p = control_->palette();
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
    p.setColor(role, ToQColor(static_cast<TColor>(color)));
  control_->setPalette(p);
  // Auto-fill makes the widget paint its Window role, without which the new background would not
  // show.
  control_->setAutoFillBackground(true);
  if (auto* label = qobject_cast<TKVPOSRichLabel*>(control_)) label->SetColor(static_cast<TColor>(color));
}
qint64 TPublished::Cursor() const { return control_->property("rudozCursor").toLongLong(); }
void TPublished::SetCursor(qint64 shape) {
  control_->setProperty("rudozCursor", shape);
  // The raw value is kept even when it is not a Qt cursor shape; only 0 up to Qt::LastCursor is
  // applied.
  if (shape >= 0 && shape <= Qt::LastCursor) control_->setCursor(static_cast<Qt::CursorShape>(shape));
}
void TPublished::SetOnClick(const QString& method) {
  // The lookup uses methodsFrom_, which SetPath stores before writing. A name with no target is
  // cleared, so onClick_ is empty exactly when ClickTarget is null.
  ClickTarget = FindMethodTarget(method, methodsFrom_);
  onClick_ = ClickTarget ? method : QString();
}
void TPublished::SetOnChange(const QString& method) {
  ChangeTarget = FindMethodTarget(method, methodsFrom_);
  onChange_ = ChangeTarget ? method : QString();
}
TPublished::TBoolean TPublished::Checked() const {
  if (auto* c = qobject_cast<TFixedButtonControl*>(control_)) return c->Checked() ? True : False;
  return False;
}
void TPublished::SetChecked(TBoolean on) {
  if (auto* c = qobject_cast<TFixedButtonControl*>(control_)) c->SetChecked(on == True);
}
TPublished::TLeftRightAlignment TPublished::Alignment() const {
  if (auto* c = qobject_cast<TFixedButtonControl*>(control_))
    return c->Alignment() == ui::taLeftJustify ? taLeftJustify : taRightJustify;
  return taLeftJustify;
}
void TPublished::SetAlignment(TLeftRightAlignment alignment) {
  if (auto* c = qobject_cast<TFixedButtonControl*>(control_))
    c->SetAlignment(alignment == taLeftJustify ? ui::taLeftJustify : ui::taRightJustify);
}
int TPublished::MaxLength() const {
  if (auto* c = qobject_cast<QLineEdit*>(control_)) return c->maxLength();
  return 0;
}
void TPublished::SetMaxLength(int length) {
  // Zero or less means no limit, given as 32767.
  if (auto* c = qobject_cast<QLineEdit*>(control_)) c->setMaxLength(length <= 0 ? 32767 : length);
}
TPublished::TBoolean TPublished::ReadOnly() const {
  if (auto* c = qobject_cast<QLineEdit*>(control_)) return c->isReadOnly() ? True : False;
  if (auto* c = qobject_cast<QPlainTextEdit*>(control_)) return c->isReadOnly() ? True : False;
  return False;
}
void TPublished::SetReadOnly(TBoolean on) {
  if (auto* c = qobject_cast<QLineEdit*>(control_)) c->setReadOnly(on == True);
  if (auto* c = qobject_cast<QPlainTextEdit*>(control_)) c->setReadOnly(on == True);
}
int TPublished::ItemIndex() const {
  if (auto* c = qobject_cast<QComboBox*>(control_)) return c->currentIndex();
  return -1;
}
void TPublished::SetItemIndex(int index) {
  // An index outside 0..count-1 clears the selection with -1.
  if (auto* c = qobject_cast<QComboBox*>(control_)) c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

bool TPublished::SetPath(QWidget* control, std::string_view path, std::string_view value, TKVPOSRichLabel* label) {
  QObject* object = Of(control);
  // This is stored before any write, so that an On... setter reached through the path finds the
  // label's windows.
  static_cast<TPublished*>(object)->methodsFrom_ = label;
  const QStringList segments = ToQString(path).split(QLatin1Char('.'));
  // Every segment but the last must name a QObject-pointer property holding a non-null value. For
  // "A.B", A is read and B is looked up on the object A holds.
  for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
    const int index = FindProperty(object->metaObject(), segments[i]);
    if (index < 0) return false;
    const QMetaProperty p = object->metaObject()->property(index);
    if (!(p.metaType().flags() & QMetaType::PointerToQObject)) return false;
    object = p.read(object).value<QObject*>();
    if (!object) return false;
  }
  const int index = FindProperty(object->metaObject(), segments.back());
  if (index < 0) return false;
  const QMetaProperty p = object->metaObject()->property(index);
  if (!p.isWritable()) return false;
  const QString text = ToQString(value);
  if (p.isFlagType()) {
    // A set: element names inside square brackets; anything else is the empty set.
    int bits = 0;
    const QMetaEnum e = p.enumerator();
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
      int count = 0;
      // Elements are trimmed and empty ones skipped, so "[a, ,b]" reads a and b. One unknown name
      // empties the whole set.
      for (const QString& part : text.mid(1, text.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = e.keyToValue(part.trimmed().toLatin1(), &ok);
        if (!ok) {
          bits = 0;
          break;
        }
        // After 32 elements, further ones are still checked but no longer added.
        if (++count <= 32) bits |= v;
      }
    }
    return p.write(object, bits);
  }
  if (p.isEnumType()) {
    // A name the type does not have is ignored.
    const QMetaEnum e = p.enumerator();
    // Key names match ignoring case, and the first matching key's value is written.
    for (int k = 0; k < e.keyCount(); ++k)
      if (QString::fromLatin1(e.key(k)).compare(text, Qt::CaseInsensitive) == 0) return p.write(object, e.value(k));
    return false;
  }
  // A string property whose name starts with "On" takes the method name as it is, and its setter
  // resolves it.
  if (segments.back().startsWith(QLatin1String("On"), Qt::CaseInsensitive) && p.metaType().id() == QMetaType::QString)
    return p.write(object, text);  // a method, looked up by the setter
  switch (p.metaType().id()) {
    case QMetaType::Int:
      // A number that does not parse writes 0 instead of failing.
      return p.write(object, platform::StrToIntDef(value, 0));
    case QMetaType::LongLong:
      return p.write(object, static_cast<qint64>(platform::StrToInt64Def(value, 0)));
    case QMetaType::Double:
      return p.write(object, platform::TryStrToFloat(value).value_or(0.0));
    case QMetaType::QChar:
      // Only the first character of the text is used; empty text writes nothing and returns false.
      return text.isEmpty() ? false : p.write(object, text.at(0));
    case QMetaType::QString:
      return p.write(object, text);
    case QMetaType::QVariant:
      return p.write(object, QVariant(text));
    default:
      if (p.metaType().flags() & QMetaType::PointerToQObject)
        return p.write(object, QVariant::fromValue(FindComponentByPath(text, label)));
      return false;
  }
}

}  // namespace rudoz::ui
