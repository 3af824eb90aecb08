/*
 * Builds a table widget from table, tr and td markup, where each cell becomes a transparent rich
 * label that is sized by its inner markup and placed over the table on the table's parent.
 * SetCaption runs the order the data needs. RebuildTable parses the caption into rows and cells
 * with their logical columns. CalcSize then has Measure compute column widths, row heights and
 * cell rectangles, and DrawCells place the labels and report the size needed. Moves, font changes
 * and visibility changes are passed on to the cell labels, which the table deletes when it
 * rebuilds.
 */
#include "ui/rich_table.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "platform/color_names.h"
#include "platform/ignore_case.h"
#include "platform/str_to_int.h"
#include "ui/qt_text.h"
#include "xml/my_xml.h"

namespace rudoz::ui {
namespace {

using platform::EqualsIgnoreCase;

// Non-element nodes and elements of other names give nullptr, so the row and cell loops skip them.
const xml::TMyXMLElement* AsElement(const xml::TMyXMLNode* node, std::string_view name) {
  if (node->Type() != xml::ntElement || !EqualsIgnoreCase(node->Name(), name)) return nullptr;
  return static_cast<const xml::TMyXMLElement*>(node);
}

int IntAttr(const xml::TMyXMLElement& e, std::string_view name, int def) {
  return platform::StrToIntDef(e.GetAttribute(name), def);
}

// The pointer into holder lets callers tell a missing attribute (nullptr) from an empty one. It
// stays valid only while holder keeps that value.
const std::string* Attr(const xml::TMyXMLElement* e, std::string_view name, std::string& holder) {
  if (!e || !e->HasAttribute(name)) return nullptr;
  holder = e->GetAttribute(name);
  return &holder;
}

// A rectangle with all four edges at zero counts as empty, so the first union with it returns b
// unchanged.
TRect Union(const TRect& a, const TRect& b) {
  if (a.Width() <= 0 && a.Height() <= 0 && a.Left == 0 && a.Top == 0 && a.Right == 0 && a.Bottom == 0) return b;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// Sizes stay within this range, whatever the markup asks for.
int Clamp(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 24), 1 << 24)); }

}  // namespace

// Splits the value at commas, trims blanks and matches side names ignoring case; unknown names add
// nothing. Without the attribute every side is drawn, but a present value that names no side, such
// as an empty one, draws none. For example, "top, left" gives bfTop | bfLeft. The loop runs while
// start <= size, so the part after the last comma is read too.
int BorderFrameOf(const std::string* value) {
  if (!value) return bfAll;
  int sides = 0;
  std::size_t start = 0;
  while (start <= value->size()) {
    std::size_t comma = value->find(',', start);
    if (comma == std::string::npos) comma = value->size();
    std::string_view part(value->data() + start, comma - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (EqualsIgnoreCase(part, "top"))
      sides |= bfTop;
    else if (EqualsIgnoreCase(part, "left"))
      sides |= bfLeft;
    else if (EqualsIgnoreCase(part, "right"))
      sides |= bfRight;
    else if (EqualsIgnoreCase(part, "bottom"))
      sides |= bfBottom;
    start = comma + 1;
  }
  return sides;
}

// 100 by 20 is the size that missing width and height attributes keep, and CalcSize only grows
// from it.
TKVPOSRichTable::TKVPOSRichTable(QWidget* parent) : QWidget(parent), doc_(std::make_unique<xml::TMyXMLDocument>()) {
  doc_->SetPreserveWhiteSpace(true);
  resize(100, 20);
}

TKVPOSRichTable::~TKVPOSRichTable() { DestroyLabels(); }

void TKVPOSRichTable::SetCaption(std::string_view caption) {
  caption_ = caption;
  RebuildTable();
  CalcSize();
  update();
}

QString TKVPOSRichTable::QCaption() const { return ToQString(caption_); }
void TKVPOSRichTable::SetQCaption(const QString& caption) { SetCaption(FromQString(caption)); }

void TKVPOSRichTable::SetColor(TColor color) {
  color_ = color;
  update();
}

std::vector<TKVPOSRichLabel*> TKVPOSRichTable::CellLabels() const {
  std::vector<TKVPOSRichLabel*> out;
  for (const auto& label : labels_)
    if (label) out.push_back(label.data());
  return out;
}

void TKVPOSRichTable::DestroyLabels() {
  // Cleared after the move because a moved-from vector is only guaranteed valid, not empty.
  auto labels = std::move(labels_);
  labels_.clear();
  for (auto& label : labels) delete label.data();
}

void TKVPOSRichTable::RebuildTable() {
  try {
    DestroyLabels();
    rows_.clear();
    rowCount_ = colCount_ = 0;
    if (!caption_.empty()) doc_->LoadXML(caption_);  // a failure keeps the rows read before it
    const xml::TMyXMLElement* table = doc_->DocumentElement();
    // A root that is not "table" (ignoring case) clears the document and leaves no rows;
    // paintEvent then draws only a focus frame.
    hasTable_ = table && EqualsIgnoreCase(table->Name(), "table");
    if (!hasTable_) {
      doc_->Clear();
      return;
    }
    // An unreadable colour gives def; clDefault stands for the table's own colour.
    auto colour = [&](const xml::TMyXMLElement* e, std::string_view name, TColor def) {
      const auto value = platform::StringToColor(e->GetAttribute(name));
      if (!value) return def;
      return *value == clDefault ? color_ : *value;
    };
    // Spacing, padding and border width are kept between 0 and 65536.
    cellSpacing_ = std::clamp(IntAttr(*table, "cellspacing", 0), 0, 1 << 16);
    cellPadding_ = std::clamp(IntAttr(*table, "cellpadding", 0), 0, 1 << 16);
    borderWidth_ = std::clamp(IntAttr(*table, "border", 0), 0, 1 << 16);
    borderColor_ = colour(table, "bordercolor", clWindowFrame);
    bgColor_ = colour(table, "bgcolor", color_);
    // The width and height attributes replace the current size, clamped to 0..65536; when absent,
    // the current size is kept.
    resize(std::max(0, std::min(IntAttr(*table, "width", width()), 1 << 16)),
           std::max(0, std::min(IntAttr(*table, "height", height()), 1 << 16)));

    int maxCells = 0;
    for (const xml::TMyXMLNode* rowNode : table->ChildNodes()) {
      const xml::TMyXMLElement* tr = AsElement(rowNode, "tr");
      if (!tr) continue;
      TKVPOSRichRow row;
      row.Index = static_cast<int>(rows_.size());
      row.Element = tr;
      std::string h1, h2;
      for (const xml::TMyXMLNode* cellNode : tr->ChildNodes()) {
        const xml::TMyXMLElement* td = AsElement(cellNode, "td");
        if (!td) continue;
        TKVPOSRichCol cell;
        cell.Row = row.Index;
        cell.Position = static_cast<int>(row.Cells.size());
        cell.Element = td;
        // Spans are kept as written, even zero or negative; the later loops treat any value below
        // 2 as one cell.
        cell.RowSpan = IntAttr(*td, "rowspan", 1);
        cell.ColSpan = IntAttr(*td, "colspan", 1);
        auto* label = new TKVPOSRichLabel();
        label->setObjectName(QStringLiteral("cell_%1_%2").arg(row.Index).arg(cell.Position));
        label->SetTransparent(true);
        label->Events = Events;
        // With a positive width and height the label keeps that size. Otherwise it auto-sizes,
        // wrapping only when a width is given. A cell's height comes from td, and failing that
        // from tr.
        const int w = std::clamp(IntAttr(*td, "width", 0), -(1 << 16), 1 << 16);
        const int h = std::clamp(td->HasAttribute("height") ? IntAttr(*td, "height", 0) : IntAttr(*tr, "height", 0),
                                 -(1 << 16), 1 << 16);
        label->resize(std::max(0, w), std::max(0, h));
        if (w > 0 && h > 0)
          label->SetAutoSize(false);
        else
          label->SetWordWrap(w > 0);
        // Align and valign are taken from the cell, then from the row. Unknown values leave the
        // label's own setting.
        const std::string* align = Attr(td, "align", h1);
        if (!align) align = Attr(tr, "align", h1);
        if (align) {
          if (EqualsIgnoreCase(*align, "right"))
            label->SetAlignment(taRightJustify);
          else if (EqualsIgnoreCase(*align, "center"))
            label->SetAlignment(taCenter);
          else if (EqualsIgnoreCase(*align, "left"))
            label->SetAlignment(taLeftJustify);
        }
        const std::string* valign = Attr(td, "valign", h2);
        if (!valign) valign = Attr(tr, "valign", h2);
        if (valign) {
          if (EqualsIgnoreCase(*valign, "bottom"))
            label->SetLayout(tlBottom);
          else if (EqualsIgnoreCase(*valign, "middle"))
            label->SetLayout(tlCenter);
          else if (EqualsIgnoreCase(*valign, "top"))
            label->SetLayout(tlTop);
        }
        labels_.emplace_back(label);
        cell.CellLabel = label;
        row.Cells.push_back(std::move(cell));
      }
      maxCells = std::max(maxCells, static_cast<int>(row.Cells.size()));
      rows_.push_back(std::move(row));
    }
    // The rows and cols attributes can only raise the counts found in the markup.
    rowCount_ = std::max(IntAttr(*table, "rows", 0), static_cast<int>(rows_.size()));
    colCount_ = std::max(IntAttr(*table, "cols", 0), maxCells);

    // Logical columns: the spans of the cells before, then the pushes of cells spanning rows.
    for (TKVPOSRichRow& row : rows_) {
      // A cell's column is the sum of max(1, ColSpan) over the cells before it; spans 2 and 1 give
      // columns 0 and 2.
      std::int64_t column = 0;
      for (TKVPOSRichCol& cell : row.Cells) {
        cell.Column = Clamp(column);
        column += std::max(1, cell.ColSpan);
      }
    }
    const int rowTotal = static_cast<int>(rows_.size());
    for (int j = 0; j < rowTotal; ++j)
      for (const TKVPOSRichCol& cell : rows_[static_cast<std::size_t>(j)].Cells) {
        // Each cell in the covered rows whose position in its row is at least this cell's column
        // moves one column right. For a row-0 cell at column 0 with rowspan 2, row 1's first cell
        // moves from column 0 to 1. The last covered row is clipped to the table's last row.
        if (cell.RowSpan <= 1) continue;
        const int last =
            static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(j) + cell.RowSpan - 1, rowTotal - 1));
        for (int k = j + 1; k <= last; ++k)
          for (TKVPOSRichCol& other : rows_[static_cast<std::size_t>(k)].Cells)
            if (other.Position >= cell.Column) other.Column = Clamp(static_cast<std::int64_t>(other.Column) + 1);
      }
  } catch (...) {
    // A table that cannot be built stays as far as it got.
  }
}

// A cell spanning columns that is wider than the columns it spans (and the spacing between them)
// widens them, or its text would be cut: the shortfall is shared out evenly, narrower spans
// first so that a wide span sees the columns the narrower ones already needed.
void TKVPOSRichTable::WidenColumnsForSpans() {
  const int columns = static_cast<int>(colWidths_.size());
  // Spans are clipped to the grid, and cells starting beyond the grid are left out.
  std::vector<std::pair<int, const TKVPOSRichCol*>> spanning;  // columns spanned within the grid, cell
  for (const TKVPOSRichRow& row : rows_)
    for (const TKVPOSRichCol& cell : row.Cells)
      if (cell.ColSpan > 1 && cell.CellLabel && cell.Column < columns)
        spanning.emplace_back(std::min(cell.ColSpan, columns - cell.Column), &cell);
  // The stable sort keeps document order among spans of equal size.
  std::stable_sort(spanning.begin(), spanning.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [span, cell] : spanning) {
    const auto first = colWidths_.begin() + cell->Column;
    // What the columns already give: their widths plus the spacing between them.
    std::int64_t have = static_cast<std::int64_t>(span - 1) * cellSpacing_;
    for (auto c = first; c != first + span; ++c) have += *c;
    const std::int64_t shortfall = cell->Bounds.Width() - have;
    if (shortfall <= 0) continue;
    // A shortfall of 7 over 3 columns gives shares 2, 2, 3.
    for (int k = 0; k < span; ++k) {
      // The remainder goes to the last columns, one pixel each.
      const std::int64_t share = shortfall / span + (k >= span - shortfall % span ? 1 : 0);
      first[k] = Clamp(first[k] + share);
    }
  }
}

// In order, this measures each cell, derives column widths and row heights, stretches cells over
// their spans, and then places cells and rows inside the border.
void TKVPOSRichTable::Measure() {
  const unsigned flags = DT_EXPANDTABS | DT_CALCRECT;
  int columns = 0;
  for (TKVPOSRichRow& row : rows_) {
    row.Bounds = {};
    for (TKVPOSRichCol& cell : row.Cells) {
      TKVPOSRichLabel* label = cell.CellLabel;
      if (!label) continue;
      label->setFont(font());
      // Reloading the caption from the cell's inner markup is what feeds the label its text each
      // time.
      label->SetCaption(cell.Element->GetInnerXML());
      TRect r{0, 0, label->width(), label->height()};
      // Only auto-size labels are measured, with the calculate flag filling r; fixed labels keep
      // their width and height.
      if (label->AutoSize()) label->DoDrawText(r, flags | (label->WordWrap() ? DT_WORDBREAK : 0u));
      // Padding on both sides, plus one pixel per side for a cell border when the table has a
      // border.
      const int extra = 2 * cellPadding_ + (borderWidth_ > 0 ? 2 : 0);
      cell.Bounds = {0, 0, Clamp(static_cast<std::int64_t>(r.Right) + extra),
                     Clamp(static_cast<std::int64_t>(r.Bottom) + extra)};
      // The cells all sit at 0,0, so the row's bounds grow to its widest and tallest cell,
      // including cells that span rows.
      row.Bounds = Union(row.Bounds, cell.Bounds);
      columns = std::max(columns, cell.Column + 1);
    }
  }
  // Columns are as wide as their widest single-column cell; spanning cells widen them afterwards.
  colWidths_.assign(static_cast<std::size_t>(columns), 0);
  for (const TKVPOSRichRow& row : rows_)
    for (const TKVPOSRichCol& cell : row.Cells)
      if (cell.ColSpan <= 1) {
        int& width = colWidths_[static_cast<std::size_t>(cell.Column)];
        width = std::max(width, cell.Bounds.Width());
      }
  WidenColumnsForSpans();
  rowHeights_.clear();
  for (const TKVPOSRichRow& row : rows_) rowHeights_.push_back(row.Bounds.Height());
  // Cell sizes over their spans, then their places.
  for (std::size_t j = 0; j < rows_.size(); ++j)
    for (TKVPOSRichCol& cell : rows_[j].Cells) {
      // The width is the spanned column widths plus the spacing between them, clipped at the grid.
      // The height is the row heights plus one spacing per extra row covered.
      std::int64_t w = 0;
      const int span = std::max(1, cell.ColSpan);
      for (int c = cell.Column; c < cell.Column + span && c < columns; ++c)
        w += colWidths_[static_cast<std::size_t>(c)] + (c > cell.Column ? cellSpacing_ : 0);
      std::int64_t h = rowHeights_[j];
      for (std::size_t k = j + 1; k < rows_.size() && static_cast<std::int64_t>(k - j) < cell.RowSpan; ++k)
        h += rowHeights_[k] + cellSpacing_;
      cell.Bounds = {0, 0, Clamp(w), Clamp(h)};
    }
  // lefts[c] is the total width of the columns before c.
  std::vector<std::int64_t> lefts(static_cast<std::size_t>(columns) + 1, 0);
  for (int c = 0; c < columns; ++c)
    lefts[static_cast<std::size_t>(c) + 1] =
        lefts[static_cast<std::size_t>(c)] + colWidths_[static_cast<std::size_t>(c)];
  const TRect area{borderWidth_, borderWidth_, width() - borderWidth_, height() - borderWidth_};
  std::int64_t top = area.Top;
  for (std::size_t j = 0; j < rows_.size(); ++j) {
    TKVPOSRichRow& row = rows_[j];
    // Each row starts one spacing below the previous row's bottom.
    const int rowTop = Clamp(top + cellSpacing_);
    TRect bounds{area.Left, rowTop, area.Left, Clamp(static_cast<std::int64_t>(rowTop) + rowHeights_[j])};
    bool first = true;
    for (TKVPOSRichCol& cell : row.Cells) {
      // With border 1, spacing 2 and a first column of width 30, column 1 starts at 1 + 30 + 2*2 =
      // 35.
      const int left = Clamp(area.Left + lefts[static_cast<std::size_t>(cell.Column)] +
                             static_cast<std::int64_t>(cell.Column + 1) * cellSpacing_);
      cell.Bounds = {left, rowTop, Clamp(static_cast<std::int64_t>(left) + cell.Bounds.Width()),
                     Clamp(static_cast<std::int64_t>(rowTop) + cell.Bounds.Height())};
      // Cells spanning rows are left out of the row's bounds, so the next row starts below this
      // row's own cells.
      if (cell.RowSpan <= 1) {
        bounds = first ? cell.Bounds : Union(bounds, cell.Bounds);
        first = false;
      }
    }
    row.Bounds = bounds;
    top = bounds.Bottom;
  }
}

// With a painter it paints cell backgrounds and borders; with placeLabels it moves labels onto the
// parent. The size returned is the furthest row edge plus one spacing and the border.
QSize TKVPOSRichTable::DrawCells(QPainter* painter, bool placeLabels) {
  int needW = 0, needH = 0;
  for (const TKVPOSRichRow& row : rows_) {
    for (const TKVPOSRichCol& cell : row.Cells) {
      const TRect& b = cell.Bounds;
      std::string holder;
      if (painter) {
        auto colour = [&](std::string_view name, TColor def) {
          const auto value = platform::StringToColor(cell.Element->GetAttribute(name));
          if (!value) return def;
          return *value == clDefault ? color_ : *value;
        };
        painter->fillRect(QRect(b.Left, b.Top, b.Width(), b.Height()), ToQColor(colour("bgcolor", bgColor_)));
        if (borderWidth_ > 0) {
          const QColor pen = ToQColor(colour("bordercolor", borderColor_));
          // Cell borders are one-pixel lines whatever the table's border width, drawn on the sides
          // borderframe names.
          const int sides = BorderFrameOf(Attr(cell.Element, "borderframe", holder));
          const int r = b.Right - 1, btm = b.Bottom - 1;
          if (sides & bfTop) painter->fillRect(QRect(b.Left, b.Top, b.Width(), 1), pen);
          if (sides & bfLeft) painter->fillRect(QRect(b.Left, b.Top, 1, b.Height()), pen);
          if (sides & bfBottom) painter->fillRect(QRect(b.Left, btm, b.Width(), 1), pen);
          if (sides & bfRight) painter->fillRect(QRect(r, b.Top, 1, b.Height()), pen);
        }
      }
      if (placeLabels && cell.CellLabel && parentWidget()) {
        // The same inset as the extra that Measure added, so the label gets back the size it
        // measured.
        const int inset = cellPadding_ + (borderWidth_ > 0 ? 1 : 0);
        TKVPOSRichLabel* label = cell.CellLabel;
        if (label->parentWidget() != parentWidget()) {
          label->setParent(parentWidget());
          label->setVisible(isVisible());
        }
        // Table coordinates are shifted by the table's position, because the labels live on the
        // table's parent.
        label->setGeometry(x() + b.Left + inset, y() + b.Top + inset, std::max(0, b.Width() - 2 * inset + 1),
                           std::max(0, b.Height() - 2 * inset + 1));
        // Raising keeps labels above the table when they share a parent.
        label->raise();
      }
    }
    needW = std::max(needW, Clamp(static_cast<std::int64_t>(row.Bounds.Right) + cellSpacing_ + borderWidth_));
    needH = std::max(needH, Clamp(static_cast<std::int64_t>(row.Bounds.Bottom) + cellSpacing_ + borderWidth_));
  }
  return {needW, needH};
}

// Grows the table to fit its cells and never shrinks it; labels are placed as part of the same
// pass.
void TKVPOSRichTable::CalcSize() {
  const QSize start = size();
  Measure();
  const QSize need = DrawCells(nullptr, true);
  resize(std::max(start.width(), need.width()), std::max(start.height(), need.height()));
}

void TKVPOSRichTable::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!hasTable_) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    return;
  }
  painter.fillRect(rect(), ToQColor(bgColor_));
  if (borderWidth_ > 0) {
    const QColor colour = ToQColor(borderColor_);
    const int bw = borderWidth_;
    // A pen of the border width, inset by half of it.
    painter.fillRect(QRect(0, 0, width(), bw), colour);
    painter.fillRect(QRect(0, height() - bw, width(), bw), colour);
    painter.fillRect(QRect(0, 0, bw, height()), colour);
    painter.fillRect(QRect(width() - bw, 0, bw, height()), colour);
  }
  DrawCells(&painter, true);
}

void TKVPOSRichTable::changeEvent(QEvent* event) {
  // The labels take the table's font in Measure, so a font change needs a new measurement.
  if (event->type() == QEvent::FontChange) CalcSize();
  QWidget::changeEvent(event);
}

void TKVPOSRichTable::moveEvent(QMoveEvent* event) {
  // The labels are siblings of the table and would stay behind when it moves.
  DrawCells(nullptr, true);
  QWidget::moveEvent(event);
}

void TKVPOSRichTable::setVisible(bool visible) {
  QWidget::setVisible(visible);
  // Only labels already placed on a parent follow the table's visibility.
  for (TKVPOSRichLabel* label : CellLabels())
    if (label->parentWidget()) label->setVisible(visible);
}

}  // namespace rudoz::ui
