#pragma once
// The published properties of the controls a rich label creates for its input elements, so that
// markup can set any of them by name ("Font.Style", "MaxLength", "OnClick"). Every control gets
// one TPublished object (a child named "published") whose Qt properties carry the platform's
// names and kinds and forward to the control:
//
//   all controls   Caption, Text (string), Enabled, Visible (enumeration False/True), Hint
//                  (string), Tag (integer), Width, Height (integer), Color (integer, $00BBGGRR),
//                  Font (class: Name string, Size integer, Color integer, Style set of fsBold,
//                  fsItalic, fsUnderline, fsStrikeOut), Cursor (64-bit integer), Opacity (float),
//                  Accelerator (character), Data (variant), FocusControl (class), OnClick,
//                  OnChange (method)
//   check, radio   Checked (enumeration False/True), Alignment (enumeration taLeftJustify,
//                  taRightJustify)
//   edit, memo     MaxLength (integer), ReadOnly (enumeration False/True)
//   dropdown, combo ItemIndex (integer)
//
// A property a control does not have reads as absent there (setting it does nothing).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <string_view>

class QWidget;

namespace rudoz::ui {

class TKVPOSRichLabel;

class TFontPublished : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(int Size READ Size WRITE SetSize)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)

 public:
  enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
  Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
  Q_FLAG(TFontStyles)

  explicit TFontPublished(QWidget* control);
  QString Name() const;
  void SetName(const QString& name);
  int Size() const;
  void SetSize(int size);
  int Color() const;
  void SetColor(int color);
  TFontStyles Style() const;
  void SetStyle(TFontStyles style);

 private:
  QWidget* control_;
};

class TPublished : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Text WRITE SetText)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(TBoolean Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(TBoolean Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(int Tag READ Tag WRITE SetTag)
  Q_PROPERTY(int Width READ Width WRITE SetWidth)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(QObject* Font READ Font)
  Q_PROPERTY(qint64 Cursor READ Cursor WRITE SetCursor)
  Q_PROPERTY(double Opacity READ Opacity WRITE SetOpacity)
  Q_PROPERTY(QChar Accelerator READ Accelerator WRITE SetAccelerator)
  Q_PROPERTY(QVariant Data READ Data WRITE SetData)
  Q_PROPERTY(QObject* FocusControl READ FocusControl WRITE SetFocusControl)
  Q_PROPERTY(QString OnClick READ OnClick WRITE SetOnClick)
  Q_PROPERTY(QString OnChange READ OnChange WRITE SetOnChange)
  Q_PROPERTY(TBoolean Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(TLeftRightAlignment Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
  Q_PROPERTY(TBoolean ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)

 public:
  enum TBoolean { False, True };
  Q_ENUM(TBoolean)
  enum TLeftRightAlignment { taLeftJustify, taRightJustify };
  Q_ENUM(TLeftRightAlignment)

  // The published object of a control (created on first use).
  static TPublished* Of(QWidget* control);
  // Sets a property path ("Font.Style") from markup text by the property's kind; false when the
  // path names no published property. The label is where method names are looked for (its
  // parent, then its parents in turn).
  static bool SetPath(QWidget* control, std::string_view path, std::string_view value, TKVPOSRichLabel* label);

  QString Text() const;
  void SetText(const QString& text);
  TBoolean Enabled() const;
  void SetEnabled(TBoolean on);
  TBoolean Visible() const;
  void SetVisible(TBoolean on);
  QString Hint() const;
  void SetHint(const QString& hint);
  int Tag() const;
  void SetTag(int tag);
  int Width() const;
  void SetWidth(int width);
  int Height() const;
  void SetHeight(int height);
  int Color() const { return color_; }
  void SetColor(int color);
  QObject* Font() const { return font_; }
  qint64 Cursor() const;
  void SetCursor(qint64 shape);
  double Opacity() const { return opacity_; }
  void SetOpacity(double value) { opacity_ = value; }
  QChar Accelerator() const { return accelerator_; }
  void SetAccelerator(QChar c) { accelerator_ = c; }
  QVariant Data() const { return data_; }
  void SetData(const QVariant& data) { data_ = data; }
  QObject* FocusControl() const { return focusControl_; }
  void SetFocusControl(QObject* control) { focusControl_ = control; }
  QString OnClick() const { return onClick_; }
  void SetOnClick(const QString& method);
  QString OnChange() const { return onChange_; }
  void SetOnChange(const QString& method);
  TBoolean Checked() const;
  void SetChecked(TBoolean on);
  TLeftRightAlignment Alignment() const;
  void SetAlignment(TLeftRightAlignment alignment);
  int MaxLength() const;
  void SetMaxLength(int length);
  TBoolean ReadOnly() const;
  void SetReadOnly(TBoolean on);
  int ItemIndex() const;
  void SetItemIndex(int index);

  // The method handlers found for OnClick / OnChange: the window that publishes them.
  QPointer<QObject> ClickTarget, ChangeTarget;

 private:
  explicit TPublished(QWidget* control);
  QWidget* control_;
  TFontPublished* font_;
  int color_ = 0x8000000F;
  double opacity_ = 1.0;
  QChar accelerator_;
  QVariant data_;
  QPointer<QObject> focusControl_;
  QString onClick_, onChange_;
  TKVPOSRichLabel* methodsFrom_ = nullptr;
  friend class PropertySetter;
};

}  // namespace rudoz::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(rudoz::ui::TFontPublished::TFontStyles)
