/*
 * Builds and shows the product message box described by a TKVMessageDlgInfo. CreateMessageForm
 * lays out the icon, the paragraph labels, an optional support link, the don't-show check box and
 * a centred row of buttons, sizing everything in dialog units of the system message font.
 * ShowMessageDlgInfo sets the code and the help context, positions the form, plays the icon's
 * sound, runs the form modally and copies the check box's state back. Button glyphs come from the
 * program's bitmap resources or from the system's shield, cached for the life of the program.
 */
#include "messages/message_form.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "messages/support_link.h"
#include "platform/format.h"
#include "platform/help_request.h"
#include "platform/platform.h"
#include "platform/system_sound.h"
#include "probes/os_info.h"
#include "ui/fixed_check_box.h"
#include "ui/form_style.h"
#include "ui/icon_resource.h"
#include "ui/label_artwork.h"
#include "ui/qt_text.h"
#include "ui/res_bitmap.h"
#include "ui/rich_label.h"

namespace rudoz::messages {
namespace {

constexpr int kShieldCacheKey = -1003;
constexpr std::uint32_t FLAG_ICC_FORCE_CONNECTION = 1;
constexpr int kGlyphAllowance = 24;
// A form made without a stored description starts 320 pixels wide; its client area is that
// less the two frame edges of a sizeable window.
constexpr int kInitialClientWidth = 312;

QFont SystemMessageFont() {
  const platform::SystemFont f = platform::System().MessageFont();
  QFont font(ToQString(f.face));
  font.setPointSize(f.points > 0 ? f.points : 8);
  return font;
}

// Glyph bitmaps of the program by resource id, loaded once and kept for the life of the program
// under the id's decimal text; a failed load is kept as no glyph.
std::map<std::string, QPixmap>& GlyphCache() {
  static std::map<std::string, QPixmap> cache;
  return cache;
}

QPixmap ResourceGlyph(int id) {
  auto& cache = GlyphCache();
  const std::string key = std::to_string(id);
  auto it = cache.find(key);
  // A failed load is cached as well, so each id is loaded at most once.
  if (it == cache.end()) it = cache.emplace(key, LoadResourceBitmap(id)).first;
  return it->second;
}

// The system's shield from Windows Vista on: the shell's stock icon, drawn at 24 x 24 on lime,
// which the button takes as transparent.
QPixmap ShieldGlyph() {
  auto& cache = GlyphCache();
  const std::string key = std::to_string(kShieldCacheKey);
  // The key is the negative constant's text, which cannot collide with the positive ids
  // ResourceGlyph is called with.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  QPixmap glyph;
  try {
    std::string path;
    int index = 0;
    // Only on NT 6 and later, and only when the shell reports the stock icon's file; the sign of
    // the icon index is dropped before loading.
    if (GetWindowsKind() >= wkWinNT6 &&
        platform::Shell().GetStockIconLocation(platform::SIID_SHIELD, path, index) == platform::S_OK) {
      platform::LONG error = 0;
      if (void* module = platform::Modules().LoadLibrary(path, error)) {
        const QImage icon = ui::LoadIconResource(module, std::abs(index), 24);
        platform::Modules().FreeLibrary(module);
        if (!icon.isNull()) {
          const QColor lime(0x00, 0xFF, 0x00);
          QPixmap bitmap(24, 24);
          bitmap.fill(lime);
          QPainter p(&bitmap);
          p.drawImage(0, 0, icon);
          p.end();
          // The lime pixels become the mask, so only the icon's own pixels show.
          bitmap.setMask(bitmap.createMaskFromColor(lime, Qt::MaskInColor));
          glyph = bitmap;
        }
      }
    }
  } catch (const std::exception&) {
    glyph = QPixmap();
  }
  // The result is cached even when it is an empty pixmap after a failure, so the shell is asked at
  // most once.
  cache.emplace(key, glyph);
  return glyph;
}

QImage SystemIcon(int id) {
  switch (id) {
    case IDI_HAND:
      return ui::SystemMessageIcon("_error");
    case IDI_EXCLAMATION:
      return ui::SystemMessageIcon("_warning");
    case IDI_ASTERISK:
      return ui::SystemMessageIcon("_information");
    case IDI_QUESTION:
      return ui::SystemMessageIcon("_question");
    default:
      return {};
  }
}

void PlayIconSound(int iconId) {
  switch (iconId) {
    case IDI_ASTERISK:
      platform::MessageBeep(platform::MB_ICONASTERISK);
      break;
    case IDI_EXCLAMATION:
      platform::MessageBeep(platform::MB_ICONEXCLAMATION);
      break;
    case IDI_HAND:
      platform::MessageBeep(platform::MB_ICONHAND);
      break;
    case IDI_QUESTION:
      platform::MessageBeep(platform::MB_ICONQUESTION);
      break;
    default:
      break;
  }
}

}  // namespace

// An '&' marks the accelerator letter; an unknown result gives an empty caption.
const char* StandardCaption(int modalResult) {
  switch (modalResult) {
    case mrOk:
      return "OK";
    case mrCancel:
      return "Cancel";
    case mrAbort:
      return "&Abort";
    case mrRetry:
      return "&Retry";
    case mrIgnore:
      return "&Ignore";
    case mrYes:
      return "&Yes";
    case mrNo:
      return "&No";
    case mrAll:
      return "&All";
    case mrNoToAll:
      return "N&o to All";
    case mrYesToAll:
      return "Yes to &All";
    default:
      return "";
  }
}

// Abort and Ignore share bitmap 30111; a result without an entry gives 0, meaning no glyph.
int ButtonGlyphId(int modalResult) {
  switch (modalResult) {
    case mrNone:
      return 30104;
    case mrOk:
      return 30108;
    case mrCancel:
      return 30102;
    case mrAbort:
      return 30111;
    case mrRetry:
      return 30112;
    case mrIgnore:
      return 30111;
    case mrYes:
      return 30109;
    case mrNo:
      return 30110;
    default:
      return 0;
  }
}

// Every form takes the system message font, and CreateMessageForm measures its dialog units from
// it.
TDFMIndependentForm::TDFMIndependentForm(QWidget* owner) : QDialog(owner) { setFont(SystemMessageFont()); }

TKVMessageForm::TKVMessageForm(QWidget* owner) : TDFMIndependentForm(owner) {
  // The form sees these keys before its controls do.
  auto* showCode = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F12), this);
  // Ctrl+Shift+Alt+F12 adds the message code to the caption even when ShowCode was off.
  connect(showCode, &QShortcut::activated, this, [this] {
    FShowCode = true;
    UpdateCaption();
  });
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  // F1 requests help only when the help context is 0 or more.
  connect(help, &QShortcut::activated, this, [this] {
    if (helpContext_ >= 0) HelpButtonClick();
  });
}

void TKVMessageForm::UpdateCaption() {
  // The code is added at most once, and only when showing is on and the code is not negative;
  // caption "Error" with code 160012 becomes "Error: 160012".
  if (!FShowCode || FCode < 0 || codeShown_) return;
  setWindowTitle(windowTitle() + QStringLiteral(": ") + QString::number(FCode));
  codeShown_ = true;
}

void TKVMessageForm::HelpButtonClick() { platform::HelpContextRequest(helpContext_); }

void TKVMessageForm::keyPressEvent(QKeyEvent* event) {
  // The same keys as the shortcuts, for when the form is not the active window.
  const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
  if (event->key() == Qt::Key_F12 && (event->modifiers() & all) == all) {
    FShowCode = true;
    UpdateCaption();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    if (helpContext_ >= 0) HelpButtonClick();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    event->accept();  // no cancel button: Esc does not close the form
    return;
  }
  TDFMIndependentForm::keyPressEvent(event);
}

// Closing by the title bar ends the dialog with mrCancel, for which the messenger stores no
// don't-show choice.
void TKVMessageForm::closeEvent(QCloseEvent* event) {
  event->accept();
  done(mrCancel);
}

TKVMessageForm* CreateMessageForm(const TKVMessageDlgInfo& info) {
  auto form = std::make_unique<TKVMessageForm>();
  form->setLayoutDirection(QGuiApplication::layoutDirection());
  form->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  form->setWindowTitle(ToQString(info.Caption));

  // Dialog units of the form's font (the system's message font).
  const QFontMetrics fm(form->font());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // W is the average width of the 52 letters; h and v turn quarters of W and eighths of H into
  // pixels, rounding. Example: W 6 and H 13 give textLeft = h(46) = (276 + 2) / 4 = 69 and v(12) =
  // (156 + 4) / 8 = 20.
  const int W = fm.horizontalAdvance(letters) / 52;
  const int H = fm.height();
  auto h = [W](int n) { return (n * W + 2) / 4; };
  auto v = [H](int n) { return (n * H + 4) / 8; };
  const int textLeft = h(46), rightMargin = h(16), headingGap = v(3), paragraphGap = v(6);
  const int buttonHeight = v(24), buttonBottomMargin = v(12), bottomMargin = v(12), rowMargin = h(16);
  const int captionMargin = h(6), minButtonWidth = h(64);

  // Icon.
  if (info.IconGraphic && !info.IconGraphic->isNull()) {
    auto* icon = new QLabel(form.get());
    icon->setObjectName(QStringLiteral("IconImage"));
    icon->setAttribute(Qt::WA_TranslucentBackground);
    icon->setPixmap(*info.IconGraphic);
    icon->setGeometry(h(8), v(12), info.IconGraphic->width(), info.IconGraphic->height());
  } else if (const QImage image = SystemIcon(info.IconId); !image.isNull()) {
    auto* icon = new QLabel(form.get());
    icon->setObjectName(QStringLiteral("IconImage"));
    icon->setPixmap(QPixmap::fromImage(image));
    icon->setGeometry(h(8), v(12), image.width(), image.height());
  }

  int clientWidth = kInitialClientWidth;
  int clientHeight = v(12) + v(20) + v(12) + buttonHeight + v(8);
  int y = v(12);
  // Each label sizes itself to its unwrapped text at the current y and widens the form so that
  // rightMargin stays free to its right; the callers advance y.
  auto addLabel = [&](const std::string& text) {
    auto* label = new ui::TKVPOSRichLabel(form.get());
    label->SetShowAccelChar(false);
    label->SetWordWrap(false);
    label->SetAutoSize(true);
    label->move(textLeft, y);
    label->SetCaption(text);
    label->AdjustBounds();
    clientWidth = std::max(clientWidth, label->x() + label->width() + rightMargin);
    return label;
  };
  for (const TKVMessageDlgParagraph* p : {&info.Paragraph1, &info.Paragraph2}) {
    // Headings are shown bold; y grows by the gap plus the label's height, so the gap falls
    // between one label and the next.
    if (!p->Heading.empty()) y += headingGap + addLabel(platform::Format("<b>%s</b>", {p->Heading}))->height();
    if (!p->Text.empty()) y += paragraphGap + addLabel(p->Text)->height();
  }
  if (info.ShowKBLink) {
    // The link text depends on a forced internet connection check, which runs each time a box with
    // a link is built.
    const bool internet = platform::Sockets().InternetCheckConnection(kInternetCheckAddress, FLAG_ICC_FORCE_CONNECTION);
    const std::string text = SupportLinkText(info.Code, internet, ProgramVersionData());
    y += headingGap;
    y += paragraphGap + addLabel(text)->height();
  }
  // A check box already marked checked in the description means no box is shown.
  if (!info.CheckBoxText.empty() && !info.CheckBoxChecked) {
    y += headingGap;
    auto* box = new ui::TFixedCheckBox(form.get());
    box->setObjectName(QStringLiteral("DontShowCheckBox"));
    box->SetCaption(ToQString(info.CheckBoxText));
    // The width allows 24 pixels for the box beside its text; the box is centred in the current
    // width but kept at least h(16) from the left edge.
    const int width = fm.horizontalAdvance(ToQString(info.CheckBoxText)) + 24;
    const int left = std::max((clientWidth - width) / 2, h(16));
    box->setGeometry(left, y, width, box->height());
    clientWidth = std::max(clientWidth, left + width + rightMargin);
    y += box->height() + headingGap;
    // Kept on the form so that ShowMessageDlgInfo can read its state after the dialog closes.
    form->FDontShowCheckBox = box;
  }
  // Leaves room below the content for the bottom margin, the button row and the row's margin.
  clientHeight = std::max(clientHeight, y + bottomMargin + buttonHeight + buttonBottomMargin);

  // Buttons, with Help at the right end when there is a help context.
  std::vector<TKVMessageDlgButton> buttons(info.Buttons.begin(),
                                           info.Buttons.begin() + std::clamp(info.ButtonCount, 0, kMaxButtons));
  // Help goes last, with mrNone and the standard glyph; the layout loop recognises it by that
  // position.
  if (info.HelpContext >= 0) buttons.push_back({mrNone, kGlyphStandard, "&Help"});
  QFont bold = form->font();
  bold.setBold(true);
  const QFontMetrics boldFm(bold);
  auto hasGlyph = [](const TKVMessageDlgButton& b) {
    return b.Glyph == kGlyphShield || b.Glyph > 0 || (b.Glyph == kGlyphStandard && ButtonGlyphId(b.ModalResult) != 0);
  };
  std::vector<int> widths;
  int sum = 0;
  for (const TKVMessageDlgButton& b : buttons) {
    const int text = b.Caption.empty() ? 0 : boldFm.horizontalAdvance(ToQString(b.Caption));
    // The width is the bold caption plus the glyph allowance and both margins, at least
    // minButtonWidth; hasGlyph matches the cases in which the loop below sets a glyph.
    widths.push_back(std::max(text + (hasGlyph(b) ? kGlyphAllowance : 0) + 2 * captionMargin, minButtonWidth));
    sum += widths.back();
  }
  const int count = static_cast<int>(buttons.size());
  // The spare width is spread between the buttons and clamped to h(5)..h(16). Example: client 312,
  // two buttons of 100 and rowMargin 24 give 64, clamped to 24 when W is 6; rowWidth is 48 + 200 +
  // 24 = 272, and the row starts at (312 - 224) / 2 = 44.
  int gap = count > 1 ? (clientWidth - sum - 2 * rowMargin) / (count - 1) : clientWidth - sum - 2 * rowMargin;
  gap = std::clamp(gap, h(5), h(16));
  const int rowWidth = 2 * rowMargin + sum + std::max(count - 1, 0) * gap;
  clientWidth = std::max(clientWidth, rowWidth);

  // Without a given default, the first OK or Yes button becomes the default, otherwise a Retry
  // button; the cancel role goes to Cancel, or to OK when there is no Cancel button.
  int defaultResult = info.DefaultResult;
  for (const TKVMessageDlgButton& b : buttons)
    if (defaultResult == 0 && (b.ModalResult == mrOk || b.ModalResult == mrYes)) defaultResult = b.ModalResult;
  if (defaultResult == 0) defaultResult = mrRetry;
  const bool hasCancel = std::any_of(buttons.begin(), buttons.end(),
                                     [](const TKVMessageDlgButton& b) { return b.ModalResult == mrCancel; });
  const int cancelResult = hasCancel ? mrCancel : mrOk;

  int x = (clientWidth - (rowWidth - 2 * rowMargin)) / 2;
  for (int i = 0; i < count; ++i) {
    const TKVMessageDlgButton& b = buttons[static_cast<std::size_t>(i)];
    const bool help = i == static_cast<int>(buttons.size()) - 1 && info.HelpContext >= 0;
    auto* button = new TKVMessageBitBtn(form.get());
    button->setObjectName(QStringLiteral("Button%1").arg(i));
    button->setGeometry(x, clientHeight - buttonBottomMargin - buttonHeight, widths[static_cast<std::size_t>(i)],
                        buttonHeight);
    button->SetCaption(ToQString(b.Caption.empty() ? StandardCaption(b.ModalResult) : b.Caption));
    button->SetModalResult(b.ModalResult);
    // Resource glyphs are set as two-glyph bitmaps and the shield as a single glyph; any other
    // glyph value leaves the button without a glyph.
    if (b.Glyph == kGlyphStandard || b.Glyph > 0) {
      const int id = b.Glyph > 0 ? b.Glyph : ButtonGlyphId(b.ModalResult);
      if (id != 0) {
        button->SetGlyph(ResourceGlyph(id));
        button->SetNumGlyphs(2);
      }
    } else if (b.Glyph == kGlyphShield) {
      button->SetGlyph(ShieldGlyph());
      button->SetNumGlyphs(1);
    }
    button->SetDefault(b.ModalResult == defaultResult);
    button->SetCancel(b.ModalResult == cancelResult);
    if (help) QObject::connect(button, &ui::TFixedBitBtn::OnClick, form.get(), &TKVMessageForm::HelpButtonClick);
    x += widths[static_cast<std::size_t>(i)] + gap;
  }

  form->setFixedSize(clientWidth, clientHeight);
  ui::ApplyFormStyle(form.get());
  // The caller takes ownership of the form.
  return form.release();
}

int ShowMessageDlgInfo(TKVMessageDlgInfo& info) {
  std::unique_ptr<TKVMessageForm> form(CreateMessageForm(info));
  form->FCode = info.Code;
  form->FShowCode = info.ShowCode;
  form->UpdateCaption();
  form->SetHelpContext(info.HelpContext);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // The form is centred on the primary screen's free area; Left and Top then each replace one
    // coordinate when they are not negative.
    form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
  }
  if (info.Left >= 0) form->move(info.Left, form->y());
  if (info.Top >= 0) form->move(form->x(), info.Top);
  PlayIconSound(info.IconId);
  const int result = form->exec();
  // The box exists only when one was built; otherwise CheckBoxChecked keeps the value it came in
  // with.
  if (form->FDontShowCheckBox) info.CheckBoxChecked = form->FDontShowCheckBox->Checked();
  return result;
}

}  // namespace rudoz::messages
