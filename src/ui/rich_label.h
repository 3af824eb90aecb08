#pragma once
// TKVPOSRichLabel: a label whose caption is a small markup language (bold, italic, underline,
// fonts, colours, line breaks, tabs, lists, indented blocks, rules, images, links) parsed with
// the product's XML model and drawn by one layout walk that also measures for auto-size. Links
// run shell commands, "rudoz:" addresses or actions; tables and input controls embedded in the
// markup become real controls owned by the label and placed on its parent.
//
// Published properties (Qt properties of the same names): Caption, Color, Font, Alignment,
// Layout, WordWrap, AutoSize, Transparent, Enabled, Visible, Hint, Tag, Width, Height,
// DrawPartial, HyperlinkColor, ParAligned, PreserveWhiteSpace, ShowAccelChar; the events
// OnHyperLinkClick, OnHyperLinkClick2, OnInputClick, OnInputChanged, OnInputParentChanged,
// OnAfterInputControlCreated, OnBeforeAllControlsDestroy.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/colors.h"
#include "ui/action_list.h"
#include "ui/check_box_painter.h"
#include "ui/fixed_bit_btn_action_link.h"

namespace rudoz::xml {
class TMyXMLDocument;
class TMyXMLElement;
}  // namespace rudoz::xml

namespace rudoz::storage {
class TFileStorageSystem;
}

namespace rudoz::ui {

class TActionList;
class TImageList;
class RichWalk;
struct RichFontCache;
struct LabelPictures;
class LabelPicture;
struct LabelStorages;

// Horizontal alignment of the label's lines: taLeftJustify, taRightJustify (TLeftRight) or taCenter.
using TAlignment = int;
inline constexpr TAlignment taCenter = 2;
enum TTextLayout { tlTop, tlCenter, tlBottom };

// The platform's rectangle: Right and Bottom lie just outside.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Contains(QPoint p) const { return p.x() >= Left && p.x() < Right && p.y() >= Top && p.y() < Bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// The platform's draw-text flags that the walk understands.
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_CALCRECT = 0x400;

// Kinds of link.
inline constexpr std::uint8_t lkShell = 0;
inline constexpr std::uint8_t lkAction = 1;
inline constexpr std::uint8_t lkActionId = 2;

// One clickable area of the last drawing.
struct TLabelURLData {
  TRect Area;
  std::uint8_t LinkKind = lkShell;
  std::string Href;
};

using TNotifyEvent = std::function<void(QObject* sender)>;
using THyperLinkClickEvent = std::function<void(QObject* sender, const TLabelURLData& link)>;
using THyperLinkClickEvent2 = std::function<void(QObject* sender, const TLabelURLData& link, bool& done)>;

// The seven events a label hands to the labels and tables it creates.
struct TRichLabelEvents {
  THyperLinkClickEvent OnHyperLinkClick;
  THyperLinkClickEvent2 OnHyperLinkClick2;
  TNotifyEvent OnInputClick;
  TNotifyEvent OnInputChanged;
  TNotifyEvent OnInputParentChanged;
  TNotifyEvent OnAfterInputControlCreated;
  TNotifyEvent OnBeforeAllControlsDestroy;
};

class TKVPOSRichLabel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ QCaption WRITE SetQCaption)
  Q_PROPERTY(bool DrawPartial READ DrawPartial WRITE SetDrawPartial)
  Q_PROPERTY(bool ParAligned READ ParAligned WRITE SetParAligned)
  Q_PROPERTY(bool PreserveWhiteSpace READ PreserveWhiteSpace WRITE SetPreserveWhiteSpace)
  Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE SetShowAccelChar)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

 public:
  explicit TKVPOSRichLabel(QWidget* parent = nullptr);
  ~TKVPOSRichLabel() override;

  // The caption, Windows-1252 text.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view caption);
  QString QCaption() const;
  void SetQCaption(const QString& caption);
  // The caption as lines; setting it drops the final line break.
  std::vector<std::string> RichCaption() const;
  void SetRichCaption(const std::vector<std::string>& lines);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TColor FontColor() const { return fontColor_; }
  void SetFontColor(TColor color);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout layout);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool on);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  QWidget* FocusControl() const { return focusControl_; }
  void SetFocusControl(QWidget* control) { focusControl_ = control; }

  bool DrawPartial() const { return drawPartial_; }
  void SetDrawPartial(bool on);
  TColor HyperlinkColor() const { return hyperlinkColor_; }
  void SetHyperlinkColor(TColor color);
  bool ParAligned() const { return parAligned_; }
  void SetParAligned(bool on);
  bool PreserveWhiteSpace() const { return preserveWhiteSpace_; }
  void SetPreserveWhiteSpace(bool on);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool on);
  TActionList* Actions() const { return actions_; }
  void SetActions(TActionList* actions);
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);

  TRichLabelEvents Events;

  // The markup text of the caption (white space and accelerator rules applied).
  std::string GetLabelText() const;
  // The accelerator character of the caption, when it has one and accelerators are shown.
  std::optional<char> Accelerator() const;

  // The link areas of the last drawing, in drawing order.
  const std::vector<TLabelURLData>& LinkAreas() const { return links_; }
  // The first link area containing the point (label coordinates), or nullptr.
  const TLabelURLData* LinkAt(QPoint point) const;
  // Runs a link as a click on it does.
  void ClickLink(const TLabelURLData& link);

  // The parsed document (nullptr before the first parse).
  const xml::TMyXMLDocument* Document() const { return doc_.get(); }
  // The program's directory with a trailing delimiter.
  const std::string& ProgramDirectory() const { return programDir_; }
  void SetProgramDirectory(std::string directory) { programDir_ = std::move(directory); }

  // The layout walk over rectangle r with draw-text flags; with DT_CALCRECT it only measures
  // and returns the needed rectangle in r. painter is where a real drawing goes.
  virtual void DrawRichText(TRect& r, unsigned flags, QPainter* painter = nullptr);
  // Rebuilds the document from the caption (destroying the embedded controls).
  virtual void ParseRichText();
  // The label base class's text hook: the disabled look, then DrawRichText.
  void DoDrawText(TRect& r, unsigned flags, QPainter* painter = nullptr);
  // Sizes the label to its text when AutoSize is on.
  void AdjustBounds();

  virtual void DoInputClick(QObject* sender);
  virtual void DoInputChanged(QObject* sender);
  virtual void DoInputParentChanged(QObject* sender);

  // The components the label owns (embedded controls), in creation order.
  std::vector<QObject*> Components() const;
  // A component of the label by name (ignoring case), or nullptr.
  QObject* FindComponent(const QString& name) const;
  // name, or name + "_2", "_3", ... when a component of the label already has it.
  QString UniqueName(const QString& name) const;
  // Takes ownership of a component (it is destroyed on re-parsing and with the label).
  void AddComponent(QObject* component);

  void setVisible(bool visible) override;
  QSize sizeHint() const override;

 protected:
  virtual void ActionsChanged();
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  friend class RichWalk;
  friend struct LabelPictures;
  void CaptionChanged();
  void DestroyComponents();
  void UpdateAccelerator();
  void ShellOpen(const std::string& href);
  // Hooks of the walk for images, storage files, tables and input controls.
  const LabelPicture* Picture(const xml::TMyXMLElement& e);
  void PlaceAnimation(RichWalk& walk, xml::TMyXMLElement& e, const LabelPicture& picture, QPoint pen);
  void* EnterStorage(const std::string& name);
  void LeaveStorage(void* token);
  void PlaceTable(RichWalk& walk, xml::TMyXMLElement& e);
  void PlaceInput(RichWalk& walk, xml::TMyXMLElement& e);
  // Sources of pictures: a web address (fetched on a worker thread with a time-out and a size
  // cap), another image control, the current storage file.
  QByteArray FetchWebPicture(const std::string& url);
  QImage ClassPicture(const std::string& data);
  storage::TFileStorageSystem* CurrentStorage() const;

  std::string caption_;
  TColor color_ = clBtnFace;
  TColor fontColor_ = clWindowText;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool autoSize_ = true;
  bool transparent_ = false;
  QPointer<QWidget> focusControl_;
  bool drawPartial_ = true;
  TColor hyperlinkColor_ = clBlue;
  bool parAligned_ = false;
  bool preserveWhiteSpace_ = true;
  bool showAccelChar_ = true;
  QPointer<TActionList> actions_;
  QPointer<TImageList> images_;

  std::unique_ptr<xml::TMyXMLDocument> doc_;
  std::vector<TLabelURLData> links_;
  std::vector<QPointer<QObject>> components_;
  std::unique_ptr<RichFontCache> fonts_;
  std::unique_ptr<LabelPictures> pictures_;
  std::unique_ptr<LabelStorages> storages_;
  std::string programDir_;
  const TLabelURLData* hoverLink_ = nullptr;
  int shortcutId_ = 0;
  bool adjusting_ = false;
};

}  // namespace rudoz::ui
