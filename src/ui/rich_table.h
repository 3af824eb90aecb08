#pragma once
// TKVPOSRichTable: a simple HTML-like table whose caption is table markup (a table element
// with tr rows and td cells); each cell's content becomes the caption of a rich label placed
// over the cell on the table's parent. Rich labels create one for every table element in their
// own markup; a table can also be used on its own.
//
// Published properties: Caption, Color, Font, Visible, Width, Height, Tag and the seven events
// of the rich label (Events), which it passes on to its cell labels.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/colors.h"
#include "ui/rich_label.h"

namespace rudoz::xml {
class TMyXMLDocument;
class TMyXMLElement;
}  // namespace rudoz::xml

namespace rudoz::ui {

struct TKVPOSRichCol {
  int Column = 0;    // logical column
  int Position = 0;  // position in its row
  const xml::TMyXMLElement* Element = nullptr;
  QPointer<TKVPOSRichLabel> CellLabel;
  int RowSpan = 1;
  int ColSpan = 1;
  TRect Bounds;
  int Row = 0;
};

struct TKVPOSRichRow {
  std::vector<TKVPOSRichCol> Cells;
  int Index = 0;
  const xml::TMyXMLElement* Element = nullptr;
  TRect Bounds;
};

// Sides of a cell border.
inline constexpr int bfTop = 1, bfLeft = 2, bfRight = 4, bfBottom = 8, bfAll = 15;
// The sides a "borderframe" value names (comma-separated top, left, right, bottom; absent: all).
int BorderFrameOf(const std::string* value);

class TKVPOSRichTable : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ QCaption WRITE SetQCaption)

 public:
  explicit TKVPOSRichTable(QWidget* parent = nullptr);
  ~TKVPOSRichTable() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view caption);
  QString QCaption() const;
  void SetQCaption(const QString& caption);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  TRichLabelEvents Events;

  int RowCount() const { return rowCount_; }
  int ColCount() const { return colCount_; }
  const std::vector<TKVPOSRichRow>& Rows() const { return rows_; }
  std::vector<TKVPOSRichLabel*> CellLabels() const;

  // Parses the caption and builds rows, cells and labels.
  virtual void RebuildTable();
  // Measures, places the cells and sizes the control (never smaller than it was).
  void CalcSize();
  // Puts the cell labels over their cells again (after the table moved).
  void PlaceLabels() { DrawCells(nullptr, true); }
  void setVisible(bool visible) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void Measure();
  void WidenColumnsForSpans();
  // Fills and borders the cells (when painter is set) and places their labels; returns the
  // needed size.
  QSize DrawCells(QPainter* painter, bool placeLabels);
  void DestroyLabels();

  std::string caption_;
  TColor color_ = clBtnFace;
  int tag_ = 0;
  std::unique_ptr<xml::TMyXMLDocument> doc_;
  std::vector<TKVPOSRichRow> rows_;
  std::vector<int> colWidths_;
  std::vector<int> rowHeights_;
  int rowCount_ = 0, colCount_ = 0;
  int borderWidth_ = 0;
  TColor borderColor_ = clWindowFrame;
  TColor bgColor_ = clBtnFace;
  int cellSpacing_ = 0, cellPadding_ = 0;
  bool hasTable_ = false;
  std::vector<QPointer<TKVPOSRichLabel>> labels_;
};

}  // namespace rudoz::ui
