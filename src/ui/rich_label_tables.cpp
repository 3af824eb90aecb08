// The rich label's embedded tables.
#include "platform/str_to_int.h"
#include "ui/qt_text.h"
#include "ui/rich_label.h"
#include "ui/rich_table.h"
#include "ui/rich_walk.h"
#include "xml/my_xml.h"

namespace rudoz::ui {
namespace {

// Tables inside table cells create labels that create tables in turn; this bounds how deep such
// nesting is built, as the walk bounds the nesting of elements.
constexpr int kMaxTableNesting = 8;
int tableNesting = 0;

}  // namespace

void TKVPOSRichLabel::PlaceTable(RichWalk& walk, xml::TMyXMLElement& e) {
  const auto tag = platform::TryStrToInt(e.GetAttribute("tag"));
  if (!tag) return;
  QString name = ToQString(e.GetAttribute("name"));
  if (name.isEmpty()) {
    name = UniqueName(QStringLiteral("%1_table_%2").arg(objectName()).arg(*tag));
    e.SetAttribute("name", FromQString(name));
  }
  auto* table = qobject_cast<TKVPOSRichTable*>(FindComponent(name));
  if (!table) {
    if (tableNesting >= kMaxTableNesting) return;
    ++tableNesting;
    table = new TKVPOSRichTable();
    table->setObjectName(name);
    AddComponent(table);
    table->Events = Events;
    table->SetTag(*tag);
    table->SetColor(color_);
    table->setFont(font());
    try {
      table->SetCaption(e.GetXML());
    } catch (...) {
    }
    --tableNesting;
  }
  const QPoint pen = walk.Pen();
  const int w = table->width(), h = table->height();
  const bool fits = drawPartial_ || static_cast<std::int64_t>(pen.y()) + h <= walk.Rect().Bottom;
  if (fits && walk.WalkMode() == RichWalk::wmDraw) {
    if (table->parentWidget() != parentWidget() && parentWidget()) {
      table->setParent(parentWidget());
      table->setVisible(isVisible());
      table->setEnabled(isEnabled());
    }
    table->move(pos() + pen);
    table->PlaceLabels();
  }
  if (walk.WalkMode() == RichWalk::wmCalc) {
    if (!walk.WordWrap()) walk.ReachX(pen.x() + w);
    walk.ReachY(pen.y() + h);
  }
  walk.MovePen(w);
  walk.GrowLine(h);
}

}  // namespace rudoz::ui
