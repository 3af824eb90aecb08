#pragma once
// TFixedComboBox: the product's combo box. A placeholder text painted while nothing is entered
// or selected, an optional grey look while disabled, and a flat frame on systems without
// new-style controls. Its item list (TFixedComboBoxStrings) reports a refused item as an error.
#include <QComboBox>
#include <functional>
#include <stdexcept>

namespace rudoz::ui {

// The platform refused a resource (here: an item the combo box would not take).
class EOutOfResources : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TFixedComboBox;

// The item list of a TFixedComboBox.
class TFixedComboBoxStrings {
 public:
  explicit TFixedComboBoxStrings(TFixedComboBox& combo) : combo_(combo) {}
  int Count() const;
  // The item's text; empty for an index that does not exist.
  QString Get(int index) const;
  // Adds or inserts through the combo box; EOutOfResources("Unable to insert a line") when it
  // refuses. Add gives the new item's index.
  int Add(const QString& item);
  void Insert(int index, const QString& item);

 private:
  TFixedComboBox& combo_;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TFixedComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TFixedComboBox(QWidget* parent = nullptr);

  TComboBoxStyle Style() const { return isEditable() ? csDropDown : csDropDownList; }
  void SetStyle(TComboBoxStyle style);
  TFixedComboBoxStrings& Items() { return items_; }

  bool DrawEnabled() const { return drawEnabled_; }
  void SetDrawEnabled(bool on);
  bool UseFullRect() const { return useFullRect_; }
  void SetUseFullRect(bool on);
  QString EmptyText() const { return emptyText_; }
  void SetEmptyText(const QString& text);
  QColor EmptyTextColor() const { return emptyTextColor_; }
  void SetEmptyTextColor(const QColor& color);

  // The form has finished loading (the flat look is applied again).
  void Loaded();

  // The combo box's own key-down handler; true swallows the key. A space-bar cycler leaves
  // boxes that have one alone.
  std::function<bool(QKeyEvent*)> OnKeyDown;

  // Paints the placeholder into the edit part (painter null: a painter of its own).
  virtual void PaintEmptyText(QPainter* painter, bool erase);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 public:
  void showPopup() override;
  void hidePopup() override;

 private:
  void ApplyFlatLook();
  void PaintFlatFrame(QPainter& painter);
  bool ShowsPlaceholder() const;

  TFixedComboBoxStrings items_;
  bool drawEnabled_ = false;
  bool useFullRect_ = false;
  QString emptyText_;
  QColor emptyTextColor_;
  bool droppedDown_ = false;
  bool savedColours_ = false;
  QColor savedBase_;
  QColor savedText_;
};

}  // namespace rudoz::ui
