/*
 * Walks a rich label's parsed markup with a pen (x_, y_) that moves across text and elements, and
 * either draws, measures, or records each line's spare width for alignment. Run drives an explicit
 * stack of Frames. Enter applies an element's effect when it opens, and Leave restores the font,
 * colours, brush, link and list that the frame saved. Text cuts wrapped text into words and hands
 * each to Piece, which batches drawable words into run_ for Flush to draw in one call; anything
 * that changes the font, colour or pen line flushes first. A wmPrePass walk pushes one spare per
 * line, and a later aligned walk reads them back in order through spareIndex_, so both walks must
 * break lines the same way.
 */
#include "ui/rich_walk.h"

#include <algorithm>
#include <cmath>

#include "platform/color_names.h"
#include "platform/ignore_case.h"
#include "platform/str_to_int.h"
#include "ui/label_pictures.h"
#include "ui/qt_text.h"
#include "xml/my_xml.h"

namespace rudoz::ui {
namespace {

using platform::EqualsIgnoreCase;

// Pen coordinates stay within this range whatever the markup asks for, so that sums of huge
// positions, shifts and sizes cannot overflow.
constexpr std::int64_t kCoordLimit = 1 << 24;
// The largest font size, tab width and indent (in blanks) the walk honours.
constexpr int kMaxFontSize = 1000;
constexpr int kMaxBlanks = 1000;

// With style="empty", b, i and u clear their style bit instead of setting it, and an a element
// leaves its text without underline.
bool IsEmptyStyle(const xml::TMyXMLElement& e) { return EqualsIgnoreCase(e.GetAttribute("style"), "empty"); }

// The comparison ignores case, and every other value counts as false.
bool IsTrue(const std::string& value) { return EqualsIgnoreCase(value, "true"); }

struct Charset {
  std::string_view name;
  int value;
};
// The names the f element's charset attribute accepts, matched without regard to case, and the
// value each stores in RichFontDesc::Charset.
constexpr Charset kCharsets[] = {
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},    {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},    {"HANGEUL_CHARSET", 129},    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},      {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},  {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},        {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
};

// An f element whose charset matches no entry gets charset 2 (the SYMBOL_CHARSET entry) when its
// face is one of these whole names, compared without regard to case.
bool IsSymbolFace(const QString& name) {
  for (const char* face : {"Marlett", "Webdings", "Wingdings", "Webdings 2", "Webdings 3"})
    if (name.compare(QLatin1String(face), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

// Keeps 64-bit sums within ±kCoordLimit (16777216); for example, x 16000000 plus width 2000000
// gives 16777216.
int RichWalk::Clamp(std::int64_t v) { return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit)); }

// DT_CENTER takes precedence over DT_RIGHT. The painter is kept only in draw mode, so measuring
// and pre-pass walks never paint even when they are given one.
RichWalk::RichWalk(TKVPOSRichLabel& label, Mode mode, const TRect& r, unsigned flags, TColor fontColor,
                   QPainter* painter, std::vector<int>* spares)
    : label_(label),
      mode_(mode),
      r_(r),
      wordWrap_((flags & DT_WORDBREAK) != 0),
      align_((flags & DT_CENTER)  ? 1
             : (flags & DT_RIGHT) ? 2
                                  : 0),
      painter_(mode == wmDraw ? painter : nullptr),
      spares_(spares),
      fontColor_(fontColor) {
  font_ = label_.fonts_->Get(DescOf(label_.font()));
  // The base entry of 0 is the one that PopIndent never removes.
  indents_.push_back(0);
  lineHeight_ = font_->Height;
  x_ = r_.Left;
  y_ = r_.Top;
  // A wrapping measure starts its widest point at the right edge, because wrapped text fills the
  // rectangle; an unwrapped one grows it from 0 as Run watches x_.
  if (mode_ == wmCalc) widest_ = wordWrap_ ? r_.Right : 0;
  // In pre-pass mode spares must be non-null; it is cleared so that only this walk's lines are
  // recorded.
  if (mode_ == wmPrePass) spares_->clear();
  // The first line of aligned text starts after its share of the spare width.
  x_ = LineStart();
}

// The start is the left edge plus all open indents, plus half (centre) or all (right) of the
// current line's recorded spare. With Left 0, indent 16, spare 40 and centring, it is 36. A
// negative spare, or an index past the recorded ones, adds nothing.
int RichWalk::LineStart() const {
  std::int64_t start = static_cast<std::int64_t>(r_.Left) + indentSum_;
  if (mode_ != wmPrePass && align_ != 0 && spares_ && spareIndex_ < spares_->size()) {
    const int spare = (*spares_)[spareIndex_];
    if (spare > 0) start += align_ == 1 ? spare / 2 : spare;
  }
  return Clamp(start);
}

// The pending run is drawn on the old line before the pen moves. The pre-pass records what is left
// of the line, and aligned walks step to the next spare. y_ then advances by the finished line's
// height, which resets to the font height.
void RichWalk::NewLine() {
  Flush();
  if (mode_ == wmPrePass) spares_->push_back(r_.Right - x_);
  if (mode_ != wmPrePass && align_ != 0) ++spareIndex_;
  x_ = LineStart();
  y_ = Clamp(static_cast<std::int64_t>(y_) + lineHeight_);
  lineHeight_ = font_->Height;
}

void RichWalk::PushIndent(int width) {
  indents_.push_back(width);
  indentSum_ = Clamp(static_cast<std::int64_t>(indentSum_) + width);
}

// Extra pops are ignored, so the base entry stays.
void RichWalk::PopIndent() {
  if (indents_.size() <= 1) return;
  indentSum_ = Clamp(static_cast<std::int64_t>(indentSum_) - indents_.back());
  indents_.pop_back();
}

// An unchanged font keeps the run batching. Otherwise the run is flushed first, because Flush
// draws with font_.
void RichWalk::SetFont(const RichFontDesc& desc) {
  if (desc == font_->Desc) return;
  Flush();
  font_ = label_.fonts_->Get(desc);
}

// Linear lookup that ignores case; the length check skips most comparisons. Names not in the table
// give kUnknown, and Run then skips the element together with its content.
RichWalk::Kind RichWalk::KindOf(std::string_view name) {
  struct Entry {
    std::string_view name;
    Kind kind;
  };
  static constexpr Entry kKinds[] = {
      {"b", kB},
      {"i", kI},
      {"u", kU},
      {"f", kF},
      {"a", kA},
      {"c", kC},
      {"img", kImg},
      {"br", kBr},
      {"tab", kTab},
      {"list", kList},
      {"li", kLi},
      {"quote", kQuote},
      {"goto", kGoto},
      {"block", kBlock},
      {"input", kInput},
      {"p", kP},
      {"table", kTable},
      {"tr", kTr},
      {"td", kTd},
      {"group", kGroup},
      {"hr", kHr},
      {"storage", kStorage},
      {"unicode", kUnicode},
  };
  for (const Entry& entry : kKinds)
    if (entry.name.size() == name.size() && EqualsIgnoreCase(entry.name, name)) return entry.kind;
  return kUnknown;
}

// Depth-first walk: next is the index of the frame's next child. A known element is entered; if
// Enter returns true, its frame is pushed and Leave runs once its children are exhausted. The root
// frame is never left.
void RichWalk::Run(const xml::TMyXMLElement& root) {
  std::vector<Frame> stack;
  stack.reserve(16);
  stack.push_back(Frame{&root, 0, kRoot, {}, -1, -1, false, nullptr});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.node->ChildCount()) {
      // Copied before pop_back, because top refers into the vector and would dangle.
      Frame done = top;
      stack.pop_back();
      if (done.kind != kRoot) Leave(done);
      if (mode_ == wmCalc && !wordWrap_) widest_ = std::max(widest_, x_);
      continue;
    }
    // next is advanced before any push_back, since a reallocation invalidates top.
    const xml::TMyXMLNode* child = top.node->ChildAt(top.next++);
    if (child->Type() == xml::ntText) {
      Text(child->GetText());
    } else if (child->Type() == xml::ntElement) {
      // Deeper elements are skipped like unknown ones: the depth of the walk's own stack is
      // bounded, whatever the markup holds.
      const Kind kind = static_cast<int>(stack.size()) > kMaxDepth ? kUnknown : KindOf(child->Name());
      if (kind != kUnknown) {
        // The frame saves the current canvas, link and list so that Leave can restore them.
        Frame frame{child, 0, kind, Canvas{font_, fontColor_, brushSolid_, brushColor_}, link_, list_, false, nullptr};
        if (Enter(frame, static_cast<const xml::TMyXMLElement&>(*child))) {
          stack.push_back(frame);
          continue;
        }
        // Elements whose content is not walked (input, table) are left at once, which restores the
        // saved state.
        Leave(frame);
      }
    }
    if (mode_ == wmCalc && !wordWrap_) widest_ = std::max(widest_, x_);
  }
  // The last line also gets a spare, so a drawing walk's final line is aligned too.
  Flush();
  if (mode_ == wmPrePass) spares_->push_back(r_.Right - x_);
}

bool RichWalk::Enter(Frame& frame, const xml::TMyXMLElement& e) {
  switch (frame.kind) {
    case kB:
    case kI:
    case kU: {
      const int bit = frame.kind == kB ? fsBold : frame.kind == kI ? fsItalic : fsUnderline;
      RichFontDesc desc = font_->Desc;
      // For example, <b style="empty"> inside bold text turns bold off for its content only.
      desc.Style = IsEmptyStyle(e) ? (desc.Style & ~bit) : (desc.Style | bit);
      SetFont(desc);
      return true;
    }
    case kF: {
      RichFontDesc desc = font_->Desc;
      if (e.HasAttribute("name")) desc.Name = ToQString(e.GetAttribute("name"));
      const std::string size = e.GetAttribute("size");
      // A leading sign makes the size relative: "+2" on 10 gives 12, and "-20" on 10 gives 1 after
      // the clamp to 1..1000. Unparsable sizes leave the size as it was.
      if (!size.empty() && (size[0] == '+' || size[0] == '-')) {
        if (auto delta = platform::TryStrToInt(size))
          desc.Size = static_cast<int>(
              std::clamp<std::int64_t>(static_cast<std::int64_t>(desc.Size) + *delta, 1, kMaxFontSize));
      } else if (auto value = platform::TryStrToInt(size)) {
        desc.Size = std::clamp(*value, 1, kMaxFontSize);
      }
      desc.Charset = -1;
      const std::string charset = e.GetAttribute("charset");
      for (const Charset& entry : kCharsets)
        if (EqualsIgnoreCase(entry.name, charset)) desc.Charset = entry.value;
      // Each f resets the charset, so an unmatched name falls back to 2 for symbol faces and 1
      // otherwise.
      if (desc.Charset < 0) desc.Charset = IsSymbolFace(desc.Name) ? 2 : 1;
      SetFont(desc);
      // A larger font raises the current line.
      GrowLine(font_->Height);
      return true;
    }
    case kA: {
      // On a disabled label, a has no effect; flag stays false so that Leave pops no link.
      if (!label_.isEnabled()) return true;
      const std::string source = e.GetAttribute("source");
      std::uint8_t kind = lkShell;
      if (EqualsIgnoreCase(source, "action"))
        kind = lkAction;
      else if (EqualsIgnoreCase(source, "action_id"))
        kind = lkActionId;
      // Text laid out before the link is drawn in its own colour.
      Flush();
      links_.push_back(LinkDesc{kind, e.GetAttribute("href")});
      link_ = static_cast<int>(links_.size()) - 1;
      fontColor_ = label_.hyperlinkColor_;
      if (!IsEmptyStyle(e)) {
        RichFontDesc desc = font_->Desc;
        desc.Style |= fsUnderline;
        SetFont(desc);
      }
      // Tells Leave that a link was pushed and must be popped.
      frame.flag = true;
      return true;
    }
    case kC: {
      if (!label_.isEnabled()) return true;
      Flush();
      // Only colours that parse are applied; bkcolor makes Piece fill behind each following piece.
      if (auto ref = platform::StringToColor(e.GetAttribute("ref"))) fontColor_ = *ref;
      if (auto bk = platform::StringToColor(e.GetAttribute("bkcolor"))) {
        brushSolid_ = true;
        brushColor_ = *bk;
      }
      return true;
    }
    case kImg:
      Flush();
      Image(e);
      return true;
    case kBr: {
      if (e.HasAttribute("size")) {
        // size scales the font height and replaces the line height, possibly lowering it: 1.5 at
        // height 20 gives 30. An unparsable value counts as 1.0.
        const double factor = platform::TryStrToFloat(e.GetAttribute("size")).value_or(1.0);
        lineHeight_ = Clamp(std::llround(std::clamp(factor * font_->Height, -1e9, 1e9)));
      } else {
        GrowLine(font_->Height);
      }
      NewLine();
      return true;
    }
    case kTab: {
      // Default 8 blanks, capped at 1000; zero or negative inserts nothing. The blanks go through
      // Text, so they wrap like words.
      const int blanks = std::min(platform::StrToIntDef(e.GetAttribute("size"), 8), kMaxBlanks);
      if (blanks > 0) Text(std::string(static_cast<std::size_t>(blanks), ' '));
      return true;
    }
    case kList: {
      Flush();
      // The indent is counted in blanks, clamped to 1..1000 and multiplied by the font's blank
      // width; the defaults are delimiter "." and start 1.
      const int blanks = std::clamp(platform::StrToIntDef(e.GetAttribute("indent"), 8), 1, kMaxBlanks);
      const std::string delim = e.HasAttribute("delim") ? e.GetAttribute("delim") : std::string(".");
      lists_.push_back(ListDesc{platform::StrToIntDef(e.GetAttribute("start"), 1), ListTypeOf(e.GetAttribute("type")),
                                delim, blanks * font_->Blank});
      list_ = static_cast<int>(lists_.size()) - 1;
      // nobreak lifts the pen one line height, offsetting the line break that the first li makes.
      if (IsTrue(e.GetAttribute("nobreak"))) y_ = Clamp(static_cast<std::int64_t>(y_) - lineHeight_);
      PushIndent(lists_.back().Indent);
      frame.flag = true;
      return true;
    }
    case kLi:
      // An li outside any list only walks its content. Inside a list, its marker goes left of the
      // indented line start.
      if (list_ >= 0) {
        NewLine();
        Marker(e);
      }
      return true;
    case kQuote: {
      const int blanks = std::clamp(platform::StrToIntDef(e.GetAttribute("indent"), 8), 1, kMaxBlanks);
      PushIndent(blanks * font_->Blank);
      NewLine();
      return true;
    }
    case kGoto:
      Flush();
      Goto(e);
      return true;
    case kBlock:
      Flush();
      // Indents by the pen's distance from the line start, so wrapped content lines up under where
      // the block began: start 10 and pen 70 give an indent of 60.
      PushIndent(x_ - LineStart());
      lineHeight_ = font_->Height;
      return true;
    case kInput:
      Flush();
      label_.PlaceInput(*this, const_cast<xml::TMyXMLElement&>(e));
      return false;
    case kTable:
      Flush();
      label_.PlaceTable(*this, const_cast<xml::TMyXMLElement&>(e));
      return false;
    case kHr:
      Rule(e);
      return true;
    case kStorage:
      Flush();
      // EnterStorage's result is kept in frame.extra and handed back to LeaveStorage.
      frame.extra = label_.EnterStorage(e.GetAttribute("name"));
      frame.flag = true;
      return true;
    case kUnicode:
      Flush();
      // Text inside unicode elements is decoded as UTF-8 rather than through ToQString.
      ++unicode_;
      return true;
    default:
      return true;
  }
}

void RichWalk::Leave(Frame& frame) {
  switch (frame.kind) {
    case kList:
      if (frame.flag) {
        Flush();
        lists_.pop_back();
        PopIndent();
        NewLine();
      }
      break;
    case kA:
      if (frame.flag) {
        Flush();
        links_.pop_back();
      }
      break;
    case kQuote:
      Flush();
      PopIndent();
      NewLine();
      break;
    case kBlock:
      Flush();
      PopIndent();
      break;
    case kP:
      NewLine();
      break;
    case kHr:
      // A rule ends with a line break unless nobreak is "true".
      if (!IsTrue(static_cast<const xml::TMyXMLElement*>(frame.node)->GetAttribute("nobreak"))) NewLine();
      break;
    case kStorage:
      if (frame.flag) label_.LeaveStorage(frame.extra);
      break;
    case kUnicode:
      Flush();
      --unicode_;
      break;
    default:
      break;
  }
  // Formatting applies to the element's content only.
  if (font_ != frame.saved.font || fontColor_ != frame.saved.color || brushSolid_ != frame.saved.brushSolid ||
      brushColor_ != frame.saved.brushColor)
    Flush();
  font_ = frame.saved.font;
  fontColor_ = frame.saved.color;
  brushSolid_ = frame.saved.brushSolid;
  brushColor_ = frame.saved.brushColor;
  link_ = frame.savedLink;
  list_ = frame.savedList;
}

void RichWalk::Text(const std::string& text) {
  const QString s =
      unicode_ > 0 ? QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())) : ToQString(text);
  if (!wordWrap_) {
    Piece(s, font_->Width(s));
    return;
  }
  const QStringView view(s);
  for (qsizetype i = 0, n = view.size(); i < n;) {
    const qsizetype start = i;
    while (i < n && view[i].unicode() > 32) ++i;
    if (i < n) ++i;  // the blank or control character ends the word and belongs to it
    const QStringView word = view.mid(start, i - start);
    const int width = font_->Width(word);
    // A word that passes the right edge starts a new line; a word wider than the whole rectangle
    // is still placed and overflows.
    if (static_cast<std::int64_t>(x_) + width > r_.Right) {
      // With parAligned_ set, the finished line's height drops back to the font height before the
      // break.
      if (label_.parAligned_) lineHeight_ = font_->Height;
      NewLine();
    }
    Piece(word, width);
  }
  Flush();
}

void RichWalk::Piece(QStringView text, int width) {
  // Pieces whose line would pass the bottom are not drawn, unless drawPartial_ is set. The pen
  // still advances, so the layout goes on.
  const bool drawn = label_.drawPartial_ || static_cast<std::int64_t>(y_) + lineHeight_ <= r_.Bottom;
  if (drawn) {
    if (painter_) {
      if (run_.isEmpty()) {
        runX_ = x_;
        runY_ = y_;
      }
      // Backgrounds are filled piece by piece right away, while text waits in run_.
      if (brushSolid_) painter_->fillRect(x_, y_, width, font_->Height, ToQColor(brushColor_));
      run_.append(text);
    }
    if (link_ >= 0)
      LinkArea(TRect{x_, y_, Clamp(static_cast<std::int64_t>(x_) + width),
                     Clamp(static_cast<std::int64_t>(y_) + lineHeight_)});
  } else {
    Flush();
  }
  x_ = Clamp(static_cast<std::int64_t>(x_) + width);
}

// Text is drawn at the baseline (run top plus ascent) with the current font and colour, which is
// why callers flush before changing them.
void RichWalk::Flush() {
  if (run_.isEmpty() || !painter_) return;
  painter_->setFont(font_->Font);
  painter_->setPen(ToQColor(fontColor_));
  painter_->drawText(QPoint(runX_, runY_ + font_->Ascent), run_);
  run_.clear();
}

void RichWalk::LinkArea(const TRect& area) {
  // The pre-pass records no link areas, so the walk that follows does not add them twice.
  if (link_ < 0 || mode_ == wmPrePass) return;
  const LinkDesc& link = links_[static_cast<std::size_t>(link_)];
  label_.links_.push_back(TLabelURLData{area, link.Kind, link.Href});
}

void RichWalk::WrapFor(int width) {
  if (wordWrap_ && static_cast<std::int64_t>(x_) + width > r_.Right) NewLine();
}

void RichWalk::Marker(const xml::TMyXMLElement& li) {
  ListDesc& list = lists_[static_cast<std::size_t>(list_)];
  // Markers end two blanks left of the pen, which is at the indented line start.
  const int gap = 2 * font_->Blank;
  switch (list.Type) {
    case ltDecimal:
    case ltUpperLetters:
    case ltLowerLetters:
    case ltUpperRoman:
    case ltLowerRoman: {
      const QString text = ToQString(ListNumberText(list.Type, list.Counter) + list.Delimiter);
      // The increment goes through unsigned, so the counter wraps instead of overflowing as a
      // signed value.
      list.Counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(list.Counter) + 1u);
      if (painter_) {
        painter_->setFont(font_->Font);
        painter_->setPen(ToQColor(fontColor_));
        painter_->drawText(QPoint(x_ - gap - font_->Width(text), y_ + font_->Ascent), text);
      }
      break;
    }
    case ltCustom: {
      RichFontDesc desc = font_->Desc;
      const std::string style = li.GetAttribute("style");
      for (char c : style) {
        if (c == 'b' || c == 'B') desc.Style |= fsBold;
        if (c == 'i' || c == 'I') desc.Style |= fsItalic;
        if (c == 'u' || c == 'U') desc.Style |= fsUnderline;
      }
      RichFont* font = label_.fonts_->Get(desc);
      const TColor color = platform::StringToColor(li.GetAttribute("color")).value_or(fontColor_);
      const QString text = ToQString(li.GetAttribute("bullet"));
      if (painter_) {
        painter_->setFont(font->Font);
        painter_->setPen(ToQColor(color));
        painter_->drawText(QPoint(x_ - gap - font->Width(text), y_ + font->Ascent), text);
      }
      break;
    }
    case ltImage: {
      const LabelPicture* picture = label_.Picture(li);
      if (picture && painter_) {
        // Image markers start one blank right of the list's left edge (the line start minus the
        // list indent).
        const int left = LineStart() - list.Indent + font_->Blank;
        DrawPicture(*picture, left, y_);
      }
      if (picture) GrowLine(picture->Height());
      break;
    }
    default: {
      RichFontDesc desc = font_->Desc;
      desc.Size = SymbolMarkerSize(list.Type, desc.Size);
      // The point size is converted to pixels at 96/72: 12 pt gives a 16-pixel square, centred on
      // the line height.
      const int em = std::max(1, static_cast<int>(std::lround(desc.Size * 96.0 / 72.0)));
      if (painter_) {
        const QRect box(x_ - gap - em, y_ + (lineHeight_ - em) / 2, em, em);
        DrawSymbolMarker(*painter_, list.Type, box, ToQColor(fontColor_));
      }
      break;
    }
  }
}

// Breaks the line, moves down half a line and draws a one-pixel rule. Its width is the attribute
// value (default the label width) but at most the label width minus 4, and it is centred unless
// align says left (x 2) or right. A 200-wide label with width 100 puts the rule at x 50.
void RichWalk::Rule(const xml::TMyXMLElement& hr) {
  NewLine();
  y_ = Clamp(static_cast<std::int64_t>(y_) + lineHeight_ / 2);
  if (!painter_) return;
  const int labelWidth = label_.width();
  const int width = std::min(labelWidth - 4, platform::StrToIntDef(hr.GetAttribute("width"), labelWidth));
  if (width <= 0) return;
  const std::string align = hr.HasAttribute("align") ? hr.GetAttribute("align") : std::string("center");
  int left = (labelWidth - width) / 2;
  if (EqualsIgnoreCase(align, "left"))
    left = 2;
  else if (EqualsIgnoreCase(align, "right"))
    left = labelWidth - width;
  painter_->fillRect(QRect(left, y_, width, 1), ToQColor(clBtnShadow));
}

// pos and ypos set the pen only when they parse to a positive value; shift and yshift move it, and
// unparsable values count as 0. When any of these is given on an opaque label, the rest of the
// line from 10 pixels left of the pen is filled with the label colour.
void RichWalk::Goto(const xml::TMyXMLElement& e) {
  bool given = false;
  if (e.HasAttribute("pos")) {
    given = true;
    if (auto v = platform::TryStrToInt(e.GetAttribute("pos")); v && *v > 0) x_ = Clamp(*v);
  }
  if (e.HasAttribute("ypos")) {
    given = true;
    if (auto v = platform::TryStrToInt(e.GetAttribute("ypos")); v && *v > 0) y_ = Clamp(*v);
  }
  if (e.HasAttribute("shift")) {
    given = true;
    x_ = Clamp(static_cast<std::int64_t>(x_) + platform::StrToIntDef(e.GetAttribute("shift"), 0));
  }
  if (e.HasAttribute("yshift")) {
    given = true;
    y_ = Clamp(static_cast<std::int64_t>(y_) + platform::StrToIntDef(e.GetAttribute("yshift"), 0));
  }
  if (given && !label_.transparent_ && painter_ && r_.Right > x_ - 10)
    painter_->fillRect(QRect(x_ - 10, y_, r_.Right - (x_ - 10), lineHeight_), ToQColor(label_.color_));
}

// Wraps first if the picture does not fit. align places it against the font height: height 20 with
// a 30-pixel picture, centred, puts its top at y minus 5. It is drawn only if it ends above the
// bottom, and animated pictures go to the label instead.
void RichWalk::Image(const xml::TMyXMLElement& e) {
  const LabelPicture* picture = label_.Picture(e);
  if (!picture) return;
  const int width = picture->Width(), height = picture->Height();
  WrapFor(width);
  const std::string align = e.GetAttribute("align");
  int top = y_;
  if (EqualsIgnoreCase(align, "center"))
    top = y_ + (font_->Height - height) / 2;
  else if (EqualsIgnoreCase(align, "bottom"))
    top = y_ + font_->Height - height;
  const bool drawn = label_.drawPartial_ || static_cast<std::int64_t>(top) + height <= r_.Bottom - 1;
  if (drawn) {
    if (picture->Animated()) {
      label_.PlaceAnimation(*this, const_cast<xml::TMyXMLElement&>(e), *picture, QPoint(x_, top));
    } else if (painter_) {
      DrawPicture(*picture, x_, top);
    }
    LinkArea(TRect{x_, top, x_ + width, top + height});
  }
  // The lowest point and the line height both grow to cover the picture's bottom.
  ReachY(top + height);
  x_ = Clamp(static_cast<std::int64_t>(x_) + width);
  GrowLine(top + height - y_);
}

void RichWalk::DrawPicture(const LabelPicture& picture, int x, int y) {
  // A disabled label gets the picture's disabled image.
  painter_->drawImage(QPoint(x, y), picture.Image(!label_.isEnabled()));
}

}  // namespace rudoz::ui
