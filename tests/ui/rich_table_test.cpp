/*
 * Tests the rich table control, which parses <table> markup into rows of cells whose Bounds are in
 * table coordinates. Column widths come from the widest single cell, cellspacing and spanning
 * cells. The width and height attributes act as minimums. PlaceLabels creates one label per cell
 * on the table's parent widget. The tests also cover border frames and colours, broken or
 * oversized markup, deep nesting, and tables embedded in a rich label. The fixture's CellW and
 * CellH give the expected cell size for one line of text.
 */
#include "ui/rich_table.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "rich_label_fixture.h"

using namespace rudoz;
using namespace rudoz::ui;
using rudoz::testing::RichLabelFixture;

class RichTable : public RichLabelFixture {
 protected:
  // Sets the font before the caption, so cells are measured with the fixture's font.
  TKVPOSRichTable* Table(const std::string& markup) {
    auto* table = new TKVPOSRichTable(&form);
    table->setFont(Font());
    table->SetCaption(markup);
    return table;
  }
  // The measured size of a cell holding text, padding and border included.
  int CellW(const char* text, int pad = 0, bool border = false) { return Width(text) + 2 * pad + (border ? 2 : 0); }
  int CellH(int pad = 0, bool border = false) { return LineHeight() + 2 * pad + (border ? 2 : 0); }
};

// With cellspacing 3, column 0 takes the width of "cccc" and column 1 the width of "bbbbbb", and
// the spacing lies before, between and after them. The colspan cell covers both columns plus the 3
// between them. The third row's top is 3 + 2 × (h + 3). Width and height of 1 never shrink the
// table below its content.
TEST_F(RichTable, ColumnsTakeTheirWidestCellAndSpansAddSpacing) {
  auto* t = Table(
      "<table cellspacing=\"3\" width=\"1\" height=\"1\"><tr><td>a</td><td>bbbbbb</td></tr>"
      "<tr><td>cccc</td><td>d</td></tr><tr><td colspan=\"2\">e</td></tr></table>");
  ASSERT_EQ(t->Rows().size(), 3u);
  const int col0 = CellW("cccc"), col1 = CellW("bbbbbb"), h = CellH();
  const auto& r0 = t->Rows()[0].Cells;
  EXPECT_EQ(r0[0].Bounds, (TRect{3, 3, 3 + col0, 3 + h}));
  EXPECT_EQ(r0[1].Bounds, (TRect{3 + col0 + 3, 3, 3 + col0 + 3 + col1, 3 + h}));
  const TKVPOSRichCol& wide = t->Rows()[2].Cells[0];
  EXPECT_EQ(wide.Bounds.Width(), col0 + col1 + 3);
  EXPECT_EQ(wide.Bounds.Top, 3 + 2 * (h + 3));
  EXPECT_EQ(t->width(), 3 + col0 + 3 + col1 + 3);
  EXPECT_EQ(t->height(), 3 * (h + 3) + 3);
  EXPECT_EQ(t->RowCount(), 3);
  EXPECT_EQ(t->ColCount(), 2);
}

// A spanning cell wider than its columns widens them, and the table becomes 3 + CellW(text) + 3.
// The last case has only the spanning cell, so there are no single cells to check.
TEST_F(RichTable, ASpanningCellWidensTheColumnsItSpans) {
  const char* text = "a caption far wider than both columns";
  struct {
    std::string markup;
    std::size_t row;           // where the spanning cell is
    std::vector<int> columns;  // the single cells' own widths below it, one per spanned column
  } cases[] = {
      {"<table cellspacing=\"3\"><tr><td>a</td><td>bb</td></tr><tr><td colspan=\"2\">" + std::string(text) +
           "</td></tr></table>",
       1,
       {CellW("a"), CellW("bb")}},
      {"<table cellspacing=\"3\"><tr><td colspan=\"3\">" + std::string(text) +
           "</td></tr><tr><td>a</td><td>bb</td><td>c</td></tr></table>",
       0,
       {CellW("a"), CellW("bb"), CellW("c")}},
      // Alone in the grid: the columns it spans exist only through it.
      {"<table cellspacing=\"3\"><tr><td colspan=\"2\">" + std::string(text) + "</td></tr></table>", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup);
    auto* t = Table(c.markup);
    // Moving to the origin and placing labels creates the cell labels, whose width is then
    // checked.
    t->move(0, 0);
    t->PlaceLabels();
    const TKVPOSRichCol& wide = t->Rows()[c.row].Cells[0];
    EXPECT_EQ(wide.Bounds.Width(), CellW(text));
    EXPECT_EQ(t->width(), 3 + CellW(text) + 3);
    EXPECT_GE(wide.CellLabel->width(), Width(text));
    if (c.columns.empty()) continue;
    // The shortfall is shared evenly (the remainder to the last columns), so the single cells
    // end where the spanning one ends.
    const int n = static_cast<int>(c.columns.size());
    // have is the spanned columns plus the spacing between them. With n = 3 and a shortfall of 10,
    // each column gains 3 and the remainder 1 goes to k = 2, the last column.
    int have = 3 * (n - 1);
    for (int w : c.columns) have += w;
    const int shortfall = CellW(text) - have;
    ASSERT_GT(shortfall, 0);
    // Each case has two rows, so the row of single cells is the other one.
    const auto& singles = t->Rows()[1 - c.row].Cells;
    for (int k = 0; k < n; ++k)
      EXPECT_EQ(singles[static_cast<std::size_t>(k)].Bounds.Width(),
                c.columns[static_cast<std::size_t>(k)] + shortfall / n + (k >= n - shortfall % n ? 1 : 0));
    EXPECT_EQ(singles.back().Bounds.Right, wide.Bounds.Right);
  }
}

// The rowspan cell takes column 0 in both rows, so the second row's only cell starts in column 1.
// With default spacing, the tall cell is exactly two rows high.
TEST_F(RichTable, RowSpansPushTheNextRowsCells) {
  auto* t = Table("<table><tr><td rowspan=\"2\">tall</td><td>x</td></tr><tr><td>y</td></tr></table>");
  ASSERT_EQ(t->Rows().size(), 2u);
  EXPECT_EQ(t->Rows()[1].Cells[0].Column, 1);
  EXPECT_EQ(t->Rows()[0].Cells[0].Bounds.Height(), 2 * CellH());
  EXPECT_EQ(t->Rows()[1].Cells[0].Bounds.Left, t->Rows()[0].Cells[1].Bounds.Left);
}

// rows and cols set the grid counts even without cells for them. Width 300 is kept, but height 7
// is below the content and grows to one cell.
TEST_F(RichTable, GridCountsAndMinimumSizes) {
  auto* t = Table("<table rows=\"5\" cols=\"4\" width=\"300\" height=\"7\"><tr><td>a</td></tr></table>");
  EXPECT_EQ(t->RowCount(), 5);
  EXPECT_EQ(t->ColCount(), 4);
  EXPECT_EQ(t->width(), 300);
  EXPECT_EQ(t->height(), CellH());  // grown to the content, never below it
  // Re-sizing never shrinks: only the width and height attributes can.
  t->SetCaption("<table><tr><td>a</td></tr></table>");
  EXPECT_EQ(t->width(), 300);
  t->SetCaption("<table width=\"1\"><tr><td>a</td></tr></table>");
  EXPECT_EQ(t->width(), CellW("a"));
}

// Cell labels belong to the table's parent and are placed in its coordinates. Border 1 plus
// padding 2 insets each label by 3. The cell's width is the bold text plus twice the padding plus
// 2 for the border, and align="right" gives right justification.
TEST_F(RichTable, CellLabelsArePlacedOnTheTablesParent) {
  auto* t =
      Table("<table cellpadding=\"2\" border=\"1\"><tr><td><b>bold</b></td><td align=\"right\">r</td></tr></table>");
  t->move(40, 30);
  t->PlaceLabels();
  const auto labels = t->CellLabels();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->parentWidget(), &form);
  EXPECT_EQ(labels[0]->Caption(), "<b>bold</b>");
  const TRect b = t->Rows()[0].Cells[0].Bounds;
  EXPECT_EQ(labels[0]->geometry(), QRect(40 + b.Left + 3, 30 + b.Top + 3, b.Width() - 6 + 1, b.Height() - 6 + 1));
  EXPECT_EQ(labels[1]->Alignment(), taRightJustify);
  EXPECT_EQ(b.Width(), Width("bold", 8, fsBold) + 2 * 2 + 2);
}

// A null frame means every side. A comma list names the sides, with or without blanks, and a list
// of unknown names gives no sides.
TEST_F(RichTable, BorderFramesAndColours) {
  EXPECT_EQ(BorderFrameOf(nullptr), bfAll);
  const std::string topBottom = "top, bottom", none = "sides";
  EXPECT_EQ(BorderFrameOf(&topBottom), bfTop | bfBottom);
  EXPECT_EQ(BorderFrameOf(&none), 0);
  auto* t = Table(
      "<table border=\"1\" cellspacing=\"4\" bgcolor=\"clWhite\" bordercolor=\"clLime\">"
      "<tr><td borderframe=\"top,bottom\" bgcolor=\"clYellow\" bordercolor=\"clRed\" width=\"40\" height=\"20\">x</td>"
      "</tr></table>");
  const QImage image = t->grab().toImage();
  const TRect b = t->Rows()[0].Cells[0].Bounds;
  // The cell frame is drawn in the cell's border colour, and only on the top and bottom. The left
  // edge shows the cell's background, while the table border sits at x 0 and the table background
  // sits inside it.
  EXPECT_EQ(image.pixelColor(b.Left + 5, b.Top), QColor(255, 0, 0));         // top side
  EXPECT_EQ(image.pixelColor(b.Left + 5, b.Bottom - 1), QColor(255, 0, 0));  // bottom side
  EXPECT_EQ(image.pixelColor(b.Left, b.Top + 5), QColor(255, 255, 0));       // no left side
  EXPECT_EQ(image.pixelColor(0, 5), QColor(0, 255, 0));                      // the table's border
  EXPECT_EQ(image.pixelColor(2, 5), QColor(255, 255, 255));                  // its background
}

// Markup whose root is not <table> gives no rows or labels, but the control still paints. Markup
// that breaks off keeps the rows and cells read before the break: two rows and three cells.
TEST_F(RichTable, NotATableOnlyPaintsAFocusRectangle) {
  auto* t = Table("<tabel><tr><td>x</td></tr></tabel>");
  EXPECT_TRUE(t->Rows().empty());
  EXPECT_TRUE(t->CellLabels().empty());
  EXPECT_FALSE(t->grab().isNull());
  // Broken markup keeps the cells read before the error.
  t->SetCaption("<table><tr><td>a</td><td>b</td></tr><tr><td>c");
  EXPECT_EQ(t->Rows().size(), 2u);
  EXPECT_EQ(t->CellLabels().size(), 3u);
}

// cols is reported as given, even INT_MAX, while the width is kept within 1 << 24 = 16777216
// pixels.
TEST_F(RichTable, HugeNumbersStayBounded) {
  auto* t = Table(
      "<table cellspacing=\"2147483647\" rows=\"2147483647\" cols=\"2147483647\" border=\"-5\">"
      "<tr><td colspan=\"2147483647\" rowspan=\"2147483647\" width=\"-9\">a</td><td>b</td></tr></table>");
  EXPECT_EQ(t->ColCount(), 2147483647);
  EXPECT_LE(t->width(), 1 << 24);
}

// The same nested markup goes through a table and through a label. At most 20 table controls may
// appear on the form.
TEST_F(RichTable, TenThousandNestedTablesBuildOnlyAFewLevels) {
  std::string markup;
  for (int i = 0; i < 10000; ++i) markup += "<table tag=\"1\" cellpadding=\"-4\"><tr><td colspan=\"-2\">";
  markup += "core";
  for (int i = 0; i < 10000; ++i) markup += "</td></tr></table>";
  auto* t = Table(markup);
  t->PlaceLabels();
  ASSERT_EQ(t->Rows().size(), 1u);
  label->SetCaption(markup);
  Paint();
  // Tables inside cells are built a few levels deep, not once per level of the markup.
  EXPECT_LE(form.findChildren<TKVPOSRichTable*>().size(), 20);
}

// Each embedded table with tag="1" is named after the label, and a repeated name gets the suffix
// _2. A table whose tag is "x" is not created. The first table sits on the form at the label's
// position plus Width("before"), and its caption gains a name attribute before tag.
TEST_F(RichTable, LabelsEmbedTablesWithUniqueNames) {
  label->setObjectName("lblText");
  label->SetCaption(
      "before<table tag=\"1\"><tr><td>in</td></tr></table>after"
      "<table tag=\"1\"><tr><td>two</td></tr></table><table tag=\"x\"><tr><td>no</td></tr></table>");
  label->move(10, 20);
  Paint();
  std::vector<QString> names;
  for (QObject* c : label->Components())
    if (auto* t = qobject_cast<TKVPOSRichTable*>(c)) names.push_back(t->objectName());
  ASSERT_EQ(names, (std::vector<QString>{"lblText_table_1", "lblText_table_1_2"}));
  auto* first = qobject_cast<TKVPOSRichTable*>(label->FindComponent("lblText_table_1"));
  EXPECT_EQ(first->parentWidget(), &form);
  EXPECT_EQ(first->pos(), QPoint(10 + Width("before"), 20));
  EXPECT_EQ(first->Caption(), "<table name=\"lblText_table_1\" tag=\"1\"><tr><td>in</td></tr></table>");
  // Painting again finds the same tables; auto-size counts them.
  Paint();
  EXPECT_EQ(label->Components().size(), 2u);
  label->AdjustBounds();
  EXPECT_EQ(label->width(), Width("before") + first->width() + Width("after") + first->width());
}
