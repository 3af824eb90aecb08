#pragma once
// The description of one product message box: caption, icon, up to two paragraphs with
// headings, an optional don't-show check box, up to five buttons, help context, position,
// message code and support-link switch. The error messenger fills it; the message form shows it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QPixmap;

namespace rudoz::messages {

// The system icons (IDI_*) a message box may show.
inline constexpr int IDI_HAND = 32513;
inline constexpr int IDI_QUESTION = 32514;
inline constexpr int IDI_EXCLAMATION = 32515;
inline constexpr int IDI_ASTERISK = 32516;

// Modal results.
inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                     mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

// Button glyphs besides bitmap resource ids.
inline constexpr int kGlyphStandard = -1;  // the standard glyph of the modal result
inline constexpr int kGlyphShield = -3;    // the system's shield icon

inline constexpr int kMaxButtons = 5;

struct TKVMessageDlgParagraph {
  std::string Heading;
  std::string Text;
};

struct TKVMessageDlgButton {
  std::int32_t ModalResult = 0;
  std::int32_t Glyph = 0;
  std::string Caption;  // empty: the standard caption of the modal result
};

struct TKVMessageDlgInfo {
  std::string Caption;
  TKVMessageDlgParagraph Paragraph1;
  TKVMessageDlgParagraph Paragraph2;
  std::string CheckBoxText;                    // empty: no check box
  bool CheckBoxChecked = false;                // out: the box's state; in: set means no box is shown
  int IconId = 0;                              // IDI_*, 0 for none
  std::shared_ptr<const QPixmap> IconGraphic;  // takes precedence over IconId
  std::int32_t ButtonCount = 0;
  std::array<TKVMessageDlgButton, kMaxButtons> Buttons{};
  std::int32_t DefaultResult = 0;  // 0: automatic
  std::int32_t HelpContext = 0;    // 0 or more: a Help button and F1
  std::int32_t Left = 0, Top = 0;  // negative: not set
  std::int32_t Code = 0;
  bool ShowCode = false;
  bool ShowKBLink = false;
};

// Shows a message box modally and returns its modal result, filling CheckBoxChecked
// (ShowMessageDlgInfo of the message form; tests answer with their own).
using MessageDlgShower = std::function<int(TKVMessageDlgInfo&)>;

}  // namespace rudoz::messages
