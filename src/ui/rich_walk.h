#pragma once
// The layout walk of a rich label: one pass over the parsed markup with a pen, used for
// drawing, for measuring (auto-size, layout) and for the alignment pre-pass that records each
// line's spare width. The walk keeps its own stack of open elements, so that nothing recurses
// once per level of the markup; elements nested deeper than kMaxDepth levels are skipped as
// unknown elements are.
#include <QPainter>
#include <QPoint>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/colors.h"
#include "ui/list_markers.h"
#include "ui/rich_fonts.h"
#include "ui/rich_label.h"

namespace rudoz::xml {
class TMyXMLElement;
class TMyXMLNode;
}  // namespace rudoz::xml

namespace rudoz::ui {

class LabelPicture;

class RichWalk {
 public:
  static constexpr int kMaxDepth = 256;
  enum Mode { wmDraw, wmCalc, wmPrePass };

  // spares: filled by the pre-pass, consumed by a drawing walk of aligned text.
  RichWalk(TKVPOSRichLabel& label, Mode mode, const TRect& r, unsigned flags, TColor fontColor, QPainter* painter,
           std::vector<int>* spares);
  void Run(const xml::TMyXMLElement& root);

  int WidestX() const { return widest_; }
  int LowestY() const { return lowest_; }
  QPoint Pen() const { return {x_, y_}; }
  int LineHeight() const { return lineHeight_; }
  Mode WalkMode() const { return mode_; }
  const TRect& Rect() const { return r_; }
  bool WordWrap() const { return wordWrap_; }
  RichFont& Font() const { return *font_; }
  TColor FontColor() const { return fontColor_; }
  QPainter* Painter() const { return painter_; }
  bool HasLink() const { return link_ >= 0; }

  // Pieces that take room in the flow (images, controls, tables): a new line first when
  // wrapping and the width does not fit.
  void WrapFor(int width);
  // Records a link area over the rectangle when a link is current.
  void LinkArea(const TRect& area);
  void MovePen(int dx) { x_ = Clamp(static_cast<std::int64_t>(x_) + dx); }
  void GrowLine(int height) { lineHeight_ = std::max(lineHeight_, height); }
  void ReachX(int x) { widest_ = std::max(widest_, x); }
  void ReachY(int y) { lowest_ = std::max(lowest_, y); }
  void NewLine();
  int LineStart() const;

  static int Clamp(std::int64_t v);

 private:
  enum Kind : std::uint8_t {
    kUnknown,
    kB,
    kI,
    kU,
    kF,
    kA,
    kC,
    kImg,
    kBr,
    kTab,
    kList,
    kLi,
    kQuote,
    kGoto,
    kBlock,
    kInput,
    kP,
    kTable,
    kTr,
    kTd,
    kGroup,
    kHr,
    kStorage,
    kUnicode,
    kRoot
  };
  struct Canvas {
    RichFont* font;
    TColor color;
    bool brushSolid;
    TColor brushColor;
  };
  struct ListDesc {
    std::int32_t Counter;
    TListType Type;
    std::string Delimiter;
    int Indent;
  };
  struct LinkDesc {
    std::uint8_t Kind;
    std::string Href;
  };
  struct Frame {
    const xml::TMyXMLNode* node;
    int next;
    Kind kind;
    Canvas saved;
    int savedLink;
    int savedList;
    bool flag;
    void* extra;
  };

  static Kind KindOf(std::string_view name);
  // Returns false when the element's content is not walked.
  bool Enter(Frame& frame, const xml::TMyXMLElement& e);
  void Leave(Frame& frame);
  void Text(const std::string& text);
  void Piece(QStringView text, int width);
  void Flush();
  void SetFont(const RichFontDesc& desc);
  void PushIndent(int width);
  void PopIndent();
  void Marker(const xml::TMyXMLElement& li);
  void Rule(const xml::TMyXMLElement& hr);
  void Goto(const xml::TMyXMLElement& e);
  void Image(const xml::TMyXMLElement& e);
  void DrawPicture(const LabelPicture& picture, int x, int y);

  TKVPOSRichLabel& label_;
  Mode mode_;
  TRect r_;
  bool wordWrap_;
  int align_;  // 0 none, 1 centre, 2 right
  QPainter* painter_;
  std::vector<int>* spares_;
  std::size_t spareIndex_ = 0;

  int x_ = 0, y_ = 0;
  int lineHeight_ = 0;
  std::vector<int> indents_;
  int indentSum_ = 0;
  RichFont* font_ = nullptr;
  TColor fontColor_;
  bool brushSolid_ = false;
  TColor brushColor_ = clWhite;
  std::vector<LinkDesc> links_;
  int link_ = -1;
  std::vector<ListDesc> lists_;
  int list_ = -1;
  int unicode_ = 0;
  int widest_ = 0;
  int lowest_ = 0;

  // The run of words waiting to be drawn in one call.
  QString run_;
  int runX_ = 0, runY_ = 0;
};

}  // namespace rudoz::ui
