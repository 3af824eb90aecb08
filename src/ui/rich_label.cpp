/*
 * Implements a label that parses its caption as markup, lays it out and paints it, finds clickable
 * links under the mouse and owns the input controls made for the markup. Setting the caption or a
 * text option runs CaptionChanged, which reparses into an XML document, registers the accelerator,
 * resizes under AutoSize and repaints. Measuring and painting run RichWalk passes over the
 * document: a pre-pass for centred or right-aligned text, then a calc or a draw pass. DrawRichText
 * clears links_ before each walk, and the mouse handlers hit-test that list. Fonts, pictures and
 * storages are cached, and reparsing or a font change clears them.
 */
#include "ui/rich_label.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

#include "platform/com.h"
#include "platform/cp1252.h"
#include "platform/ignore_case.h"
#include "platform/platform.h"
#include "platform/shell_execute.h"
#include "platform/str_to_int.h"
#include "platform/url_protocol.h"
#include "ui/action_list.h"
#include "ui/label_pictures.h"
#include "ui/label_storages.h"
#include "ui/qt_text.h"
#include "ui/rich_fonts.h"
#include "ui/rich_markup_text.h"
#include "ui/rich_walk.h"
#include "xml/my_xml.h"

namespace rudoz::ui {

TKVPOSRichLabel::TKVPOSRichLabel(QWidget* parent)
    : QWidget(parent),
      fonts_(std::make_unique<RichFontCache>()),
      pictures_(std::make_unique<LabelPictures>()),
      storages_(std::make_unique<LabelStorages>()) {
  // The program directory is kept in code-page form with a trailing slash. ShellOpen strips the
  // slash again to use the directory as the working directory.
  QString dir = QCoreApplication::applicationDirPath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  programDir_ = FromQString(dir);
  // Mouse tracking delivers move events without a pressed button, which the cursor switch over
  // links relies on.
  setMouseTracking(true);
  resize(65, 13);
}

// Entries whose object is already gone yield null, and deleting null does nothing.
TKVPOSRichLabel::~TKVPOSRichLabel() { DestroyComponents(); }

void TKVPOSRichLabel::SetCaption(std::string_view caption) {
  // An unchanged caption is skipped only once a document exists, so the first assignment always
  // parses, even of an empty caption.
  if (caption == caption_ && doc_) return;
  caption_ = caption;
  CaptionChanged();
}

QString TKVPOSRichLabel::QCaption() const { return ToQString(caption_); }
void TKVPOSRichLabel::SetQCaption(const QString& caption) { SetCaption(FromQString(caption)); }

// Splits at CR, LF or CRLF. A trailing break adds no empty last line, so "a\r\nb\n" gives
// {"a","b"}, while "a\n\nb" keeps its empty middle line.
std::vector<std::string> TKVPOSRichLabel::RichCaption() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  const std::string& s = caption_;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      lines.push_back(s.substr(start, i - start));
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < s.size()) lines.push_back(s.substr(start));
  return lines;
}

void TKVPOSRichLabel::SetRichCaption(const std::vector<std::string>& lines) {
  std::string text;
  // Lines are joined with CRLF and only the final CRLF is removed, so {"a","b"} becomes "a\r\nb".
  for (const std::string& line : lines) text += line + "\r\n";
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  SetCaption(text);
}

void TKVPOSRichLabel::CaptionChanged() {
  // Parsing comes first, because the bounds are then measured on the new document.
  ParseRichText();
  UpdateAccelerator();
  AdjustBounds();
  update();
}

void TKVPOSRichLabel::SetColor(TColor color) {
  color_ = color;
  update();
}
void TKVPOSRichLabel::SetFontColor(TColor color) {
  fontColor_ = color;
  update();
}
void TKVPOSRichLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  update();
}
void TKVPOSRichLabel::SetLayout(TTextLayout layout) {
  layout_ = layout;
  update();
}
void TKVPOSRichLabel::SetWordWrap(bool on) {
  if (wordWrap_ == on) return;
  wordWrap_ = on;
  AdjustBounds();
  update();
}
void TKVPOSRichLabel::SetAutoSize(bool on) {
  // With AutoSize off, AdjustBounds returns at once and the current size stays.
  autoSize_ = on;
  AdjustBounds();
}
void TKVPOSRichLabel::SetTransparent(bool on) {
  transparent_ = on;
  update();
}
void TKVPOSRichLabel::SetDrawPartial(bool on) {
  drawPartial_ = on;
  update();
}
void TKVPOSRichLabel::SetHyperlinkColor(TColor color) {
  hyperlinkColor_ = color;
  update();
}
void TKVPOSRichLabel::SetParAligned(bool on) {
  parAligned_ = on;
  update();
}
void TKVPOSRichLabel::SetPreserveWhiteSpace(bool on) {
  if (preserveWhiteSpace_ == on) return;
  preserveWhiteSpace_ = on;
  // White-space handling and accelerator display change the text given to the parser, so both
  // options reparse.
  CaptionChanged();
}
void TKVPOSRichLabel::SetShowAccelChar(bool on) {
  if (showAccelChar_ == on) return;
  showAccelChar_ = on;
  CaptionChanged();
}

void TKVPOSRichLabel::SetActions(TActionList* actions) {
  // Removes every connection from the old list to this label, including the destroyed handler.
  if (actions_) disconnect(actions_, nullptr, this, nullptr);
  actions_ = actions;
  if (actions_) connect(actions_, &QObject::destroyed, this, [this] { ActionsChanged(); });
  ActionsChanged();
}

void TKVPOSRichLabel::ActionsChanged() { update(); }

void TKVPOSRichLabel::SetImages(TImageList* images) {
  if (images_) disconnect(images_, nullptr, this, nullptr);
  images_ = images;
  // Pictures taken from the old list are dropped before the repaint, so they are fetched again
  // from the new one.
  auto changed = [this] {
    pictures_->Clear();
    update();
  };
  if (images_) connect(images_, &QObject::destroyed, this, changed);
  changed();
}

std::string TKVPOSRichLabel::GetLabelText() const {
  // Derived from the caption anew on each call; nothing is cached.
  return ui::GetLabelText(caption_, preserveWhiteSpace_, showAccelChar_).Text;
}

std::optional<char> TKVPOSRichLabel::Accelerator() const {
  return ui::GetLabelText(caption_, preserveWhiteSpace_, showAccelChar_).Accelerator;
}

void TKVPOSRichLabel::UpdateAccelerator() {
  // The earlier shortcut is released first, so only the current accelerator is ever grabbed.
  if (shortcutId_ != 0) releaseShortcut(shortcutId_);
  shortcutId_ = 0;
  // Control characters and the blank (codes up to 32) never become shortcuts. The character goes
  // through the code page and gets an ampersand, so Qt builds its Alt+key sequence.
  if (auto accel = Accelerator(); accel && static_cast<unsigned char>(*accel) > ' ') {
    const QKeySequence mnemonic = QKeySequence::mnemonic(QStringLiteral("&") + ToQString(std::string(1, *accel)));
    if (!mnemonic.isEmpty()) shortcutId_ = grabShortcut(mnemonic);
  }
}

void TKVPOSRichLabel::ParseRichText() {
  if (!doc_) doc_ = std::make_unique<xml::TMyXMLDocument>();
  doc_->SetPreserveWhiteSpace(preserveWhiteSpace_);
  const std::string name = metaObject()->className();
  // Keeps the class name after the last colon, so rudoz::ui::TKVPOSRichLabel gives the root
  // element TKVPOSRichLabel.
  const std::string cls = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
  try {
    // A failed parse keeps the nodes read before the error, and those are drawn.
    doc_->LoadXML("<" + cls + ">" + GetLabelText() + "</" + cls + ">");
  } catch (...) {
  }
  // Components, storages, pictures and links belong to the old document and are dropped after
  // every parse. The handler runs before the controls are destroyed.
  if (Events.OnBeforeAllControlsDestroy) Events.OnBeforeAllControlsDestroy(this);
  DestroyComponents();
  storages_->Clear();
  pictures_->Clear();
  links_.clear();
  hoverLink_ = nullptr;
}

void TKVPOSRichLabel::DestroyComponents() {
  // The list is moved out first, so a deletion that calls back into the label sees an empty list,
  // not the one being iterated.
  auto components = std::move(components_);
  components_.clear();
  for (auto& component : components) delete component.data();
}

void TKVPOSRichLabel::DoDrawText(TRect& r, unsigned flags, QPainter* painter) {
  // A disabled label is drawn twice: once shifted one pixel down-right in clBtnHighlight, then in
  // place in clBtnShadow. fontColor_ is restored afterwards because each walk takes its colour
  // from it.
  if (!isEnabled()) {
    TRect shifted{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
    const TColor saved = fontColor_;
    fontColor_ = clBtnHighlight;
    DrawRichText(shifted, flags, painter);
    fontColor_ = clBtnShadow;
    DrawRichText(r, flags, painter);
    fontColor_ = saved;
    return;
  }
  DrawRichText(r, flags, painter);
}

void TKVPOSRichLabel::DrawRichText(TRect& r, unsigned flags, QPainter* painter) {
  // The document is built on the first draw if needed, and nothing is drawn when parsing produced
  // no root element.
  if (!doc_ || !doc_->DocumentElement()) ParseRichText();
  if (!doc_->DocumentElement()) return;
  const bool calc = (flags & DT_CALCRECT) != 0;
  links_.clear();
  hoverLink_ = nullptr;
  std::vector<int> spares;
  // Centred and right-aligned text first gets a pre-pass that fills spares, which the following
  // walk is given.
  if (flags & (DT_CENTER | DT_RIGHT)) {
    RichWalk pre(*this, RichWalk::wmPrePass, r, flags, fontColor_, nullptr, &spares);
    pre.Run(*doc_->DocumentElement());
  }
  RichWalk walk(*this, calc ? RichWalk::wmCalc : RichWalk::wmDraw, r, flags, fontColor_, painter, &spares);
  walk.Run(*doc_->DocumentElement());
  // The bottom is the lower of the deepest drawn point and the last line's end. For example, a pen
  // at y 26 with line height 13 gives at least 39.
  if (calc) {
    r.Right = walk.WidestX();
    r.Bottom = std::max(walk.LowestY(), walk.Pen().y() + walk.LineHeight());
  }
}

void TKVPOSRichLabel::AdjustBounds() {
  // adjusting_ blocks re-entry while the geometry is being set.
  if (!autoSize_ || adjusting_) return;
  adjusting_ = true;
  TRect r{0, 0, width(), height()};
  DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (wordWrap_ ? DT_WORDBREAK : 0u));
  int x = this->x();
  // A right-justified label keeps its right edge: one 100 wide at x 20 that shrinks to 60 moves to
  // x 60.
  if (alignment_ == taRightJustify) x += width() - r.Right;
  setGeometry(x, y(), std::max(0, r.Right), std::max(0, r.Bottom));
  adjusting_ = false;
}

// Reports the current size, which AutoSize is what sets.
QSize TKVPOSRichLabel::sizeHint() const { return size(); }

void TKVPOSRichLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!transparent_) painter.fillRect(rect(), ToQColor(color_));
  TRect r{0, 0, width(), height()};
  unsigned flags = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0u);
  if (alignment_ == taCenter)
    flags |= DT_CENTER;
  else if (alignment_ == taRightJustify)
    flags |= DT_RIGHT;
  // For bottom or centre layout the text is measured first and the rectangle moved down. With
  // height 50 and text 20 tall, the offset is 30 for bottom and 15 for centre.
  if (layout_ != tlTop) {
    TRect calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    const int offset = layout_ == tlBottom ? height() - calc.Bottom : (height() - calc.Bottom) / 2;
    r.Top += offset;
    r.Bottom += offset;
  }
  DoDrawText(r, flags, &painter);
}

void TKVPOSRichLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // Components follow the label's enabled state.
    for (QObject* component : Components())
      if (auto* w = qobject_cast<QWidget*>(component)) w->setEnabled(isEnabled());
    update();
  } else if (event->type() == QEvent::FontChange) {
    // Cached fonts were measured in the old font, so they are dropped before the label resizes.
    fonts_->Clear();
    AdjustBounds();
    update();
  }
  QWidget::changeEvent(event);
}

void TKVPOSRichLabel::setVisible(bool visible) {
  QWidget::setVisible(visible);
  // Components are shown and hidden together with the label.
  for (QObject* component : Components())
    if (auto* w = qobject_cast<QWidget*>(component)) w->setVisible(visible);
}

bool TKVPOSRichLabel::event(QEvent* event) {
  // Only the label's own shortcut id is handled here. Focus moves only when the label is enabled,
  // shows accelerators, and FocusControl is enabled and accepts focus.
  if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(event)->shortcutId() == shortcutId_) {
    // The key is consumed whether or not a control takes the focus.
    if (isEnabled() && showAccelChar_ && focusControl_ && focusControl_->isEnabled() &&
        focusControl_->focusPolicy() != Qt::NoFocus)
      focusControl_->setFocus(Qt::ShortcutFocusReason);
    return true;
  }
  return QWidget::event(event);
}

const TLabelURLData* TKVPOSRichLabel::LinkAt(QPoint point) const {
  for (const TLabelURLData& link : links_)
    if (link.Area.Contains(point)) return &link;
  return nullptr;
}

void TKVPOSRichLabel::mouseMoveEvent(QMouseEvent* event) {
  if (isEnabled() && LinkAt(event->position().toPoint()))
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  QWidget::mouseMoveEvent(event);
}

void TKVPOSRichLabel::leaveEvent(QEvent* event) {
  unsetCursor();
  QWidget::leaveEvent(event);
}

void TKVPOSRichLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isEnabled()) {
    if (const TLabelURLData* link = LinkAt(event->position().toPoint())) {
      const TLabelURLData copy = *link;  // the handlers may redraw and so rebuild the areas
      ClickLink(copy);
    }
  }
  QWidget::mouseReleaseEvent(event);
}

void TKVPOSRichLabel::ClickLink(const TLabelURLData& link) {
  // OnHyperLinkClick replaces all default handling. OnHyperLinkClick2 lets it go on by leaving
  // done false.
  if (Events.OnHyperLinkClick) {
    Events.OnHyperLinkClick(this, link);
    return;
  }
  bool done = false;
  if (Events.OnHyperLinkClick2) Events.OnHyperLinkClick2(this, link, done);
  if (done) return;
  // Action links look the action up by name, and action-id links by the index parsed from Href. An
  // unparsable index or an unknown action does nothing, and any other link kind is opened by
  // address.
  switch (link.LinkKind) {
    case lkAction:
      if (actions_)
        if (QAction* action = actions_->Find(ToQString(link.Href))) action->trigger();
      break;
    case lkActionId:
      if (actions_)
        if (auto index = platform::TryStrToInt(link.Href))
          if (QAction* action = actions_->At(*index)) action->trigger();
      break;
    default:
      ShellOpen(link.Href);
      break;
  }
}

void TKVPOSRichLabel::ShellOpen(const std::string& href) {
  try {
    // rudoz: addresses go to the COM protocol handler, in process or local server, and every other
    // address goes to the shell.
    if (platform::StartsWithIgnoreCase(href, "rudoz:")) {
      platform::ICom& com = platform::Com();
      com.CoInitialize();
      platform::ComPtr<platform::IUnknown> handler;
      if (com.CoCreateInstance(platform::CLSID_RudozProtocolHandler, nullptr,
                               platform::CLSCTX_INPROC_SERVER | platform::CLSCTX_LOCAL_SERVER,
                               platform::IID_RudozProtocolHandler, handler.out()) == platform::S_OK &&
          handler) {
        platform::ComPtr<platform::IInternetProtocolRoot> root;
        if (handler->QueryInterface(platform::IID_IInternetProtocolRoot, root.out()) == platform::S_OK && root)
          root->Start(cp1252::ToUtf16(href).c_str(), nullptr, nullptr, 0, 0);
      }
      com.CoUninitialize();
      return;
    }
  } catch (const std::logic_error&) {
    return;  // no platform installed: nothing to hand the address to
  }
  std::string dir = programDir_;
  // The shell gets the program directory without its trailing separator as its working directory.
  if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  platform::ShellExecuteA(window() ? static_cast<std::uintptr_t>(window()->winId()) : 0, "open", href, "", dir,
                          platform::SW_SHOWNORMAL);
}

void TKVPOSRichLabel::DoInputClick(QObject* sender) {
  if (Events.OnInputClick) Events.OnInputClick(sender);
}
void TKVPOSRichLabel::DoInputChanged(QObject* sender) {
  if (Events.OnInputChanged) Events.OnInputChanged(sender);
}
void TKVPOSRichLabel::DoInputParentChanged(QObject* sender) {
  if (Events.OnInputParentChanged) Events.OnInputParentChanged(sender);
}

std::vector<QObject*> TKVPOSRichLabel::Components() const {
  std::vector<QObject*> out;
  // Entries whose object no longer exists are left out.
  for (const auto& c : components_)
    if (c) out.push_back(c.data());
  return out;
}

QObject* TKVPOSRichLabel::FindComponent(const QString& name) const {
  for (const auto& c : components_)
    if (c && c->objectName().compare(name, Qt::CaseInsensitive) == 0) return c.data();
  return nullptr;
}

QString TKVPOSRichLabel::UniqueName(const QString& name) const {
  if (!FindComponent(name)) return name;
  // Appends _2, _3 and so on until a name is free. With Edit and Edit_2 taken, Edit becomes
  // Edit_3.
  for (int n = 2;; ++n) {
    const QString candidate = QStringLiteral("%1_%2").arg(name).arg(n);
    if (!FindComponent(candidate)) return candidate;
  }
}

// The label takes ownership: the component is deleted on the next parse or when the label is
// destroyed.
void TKVPOSRichLabel::AddComponent(QObject* component) { components_.emplace_back(component); }

}  // namespace rudoz::ui
