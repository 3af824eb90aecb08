#pragma once
// TFixedBitBtn: the product's bitmap push button, drawn by the control itself: a glyph of up to
// four images (normal, disabled, pressed, down) beside the caption, kinds with their caption,
// modal result and shared glyph, and the kit's click rules for help and close buttons.
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

class QAction;

namespace rudoz::ui {

class TFixedBitBtnActionLink;

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };

class TFixedBitBtn : public QPushButton {
  Q_OBJECT

 public:
  explicit TFixedBitBtn(QWidget* parent = nullptr);
  ~TFixedBitBtn() override;

  // Reading gives bkCustom once Default, Cancel, ModalResult or the glyph no longer match the kind.
  TBitBtnKind Kind() const;
  void SetKind(TBitBtnKind kind);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  const QPixmap& Glyph() const { return glyph_; }
  // Sets NumGlyphs from the glyph's shape: width 1 to 4 times the height gives that number,
  // 5 times or more gives 1, any other width leaves it.
  virtual void SetGlyph(const QPixmap& glyph);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int count);  // limited to 1..4
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  int Margin() const { return margin_; }  // -1: centred
  void SetMargin(int margin);
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);
  TButtonStyle Style() const { return style_; }
  void SetStyle(TButtonStyle style);
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  bool Default() const { return isDefault(); }
  void SetDefault(bool on) { setDefault(on); }
  // The cancel button: the Esc key of its window presses it.
  bool Cancel() const { return cancel_; }
  void SetCancel(bool on);

  // Links the button to an action (caption, enabled, visible, hint and image follow it).
  void SetAction(QAction* action);
  QAction* Action() const;

  // Form loading: between BeginLoading and Loaded, setting a kind keeps a caption already set.
  void BeginLoading() { loading_ = true; }
  virtual void Loaded() { loading_ = false; }
  bool IsLoading() const { return loading_; }

  // The caption of a kind.
  static QString KindCaption(TBitBtnKind kind);

 signals:
  // The button's click event, after the kit's rules (a help or close kind may take the click).
  void OnClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The glyph as drawn: the button's own, or the linked action's image.
  virtual QPixmap DrawnGlyph() const;
  // Number of images in DrawnGlyph.
  virtual int DrawnNumGlyphs() const;
  // Draws frame, glyph and caption.
  void DrawButton(QPainter& painter);
  void SetGlyphInternal(const QPixmap& glyph);

 private:
  void HandleClicked();
  void UpdateCancelShortcut();

  TBitBtnKind kind_ = bkCustom;
  QPixmap glyph_;
  int numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
  TButtonStyle style_ = bsAutoDetect;
  int modalResult_ = 0;
  bool cancel_ = false;
  bool loading_ = false;
  QPointer<QWidget> cancelWindow_;  // the window whose Esc key presses this button
  TFixedBitBtnActionLink* actionLink_ = nullptr;

  friend class TFixedBitBtnActionLink;
};

}  // namespace rudoz::ui
