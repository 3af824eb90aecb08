/*
 * Loads the message catalogue from an XML resource into a list sorted by code, and shows its
 * messages through the message form. Loading reads each record's child elements into a
 * TErrorMessage, keeps the records that pass IsValid and sorts them so that FindMessage can
 * bisect. Every show variant ends in Show, which fills a copy of a dialog template with buttons,
 * headings and formatted texts. Show checks the stored don't-show answer before showing and stores
 * the user's answer afterwards. Without ShowDlg nothing is shown and Show takes mrOk as the
 * result.
 */
#include "messages/error_messenger.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "messages/catalogue_values.h"
#include "messages/message_templates.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "platform/str_to_int.h"
#include "xml/my_xml.h"

namespace rudoz::messages {
namespace {

constexpr const char* kLoadError = "Error initializing messaging system.";
constexpr const char* kSettingsSection = "Messages";

// The text of a catalogue text field: the children's texts joined, an empty child giving a
// carriage return; an element without children is empty.
std::string FieldText(const xml::TMyXMLNode& element) {
  if (!element.HasChildNodes()) return element.GetText();
  std::string text;
  for (const xml::TMyXMLNode* child : element.ChildNodes()) {
    std::string part = child->GetText();
    // Each empty child adds a '\r': children with texts "A", "", "B" give "A\rB".
    if (part.empty())
      text += '\r';
    else
      text += part;
  }
  return text;
}

void ReadField(TErrorMessage& m, const xml::TMyXMLNode& element) {
  const std::string_view tag = element.Name();
  // Tags are compared exactly, so letter case matters; an unknown tag leaves the message
  // unchanged.
  if (tag == "code") {
    m.Code = platform::StrToIntDef(element.GetText(), 0);
  } else if (tag == "help_id") {
    // An unreadable help id becomes -1, and 0 is also turned into -1, so 0 never serves as a help
    // context.
    m.HelpId = platform::StrToIntDef(element.GetText(), -1);
    if (m.HelpId == 0) m.HelpId = -1;
  } else if (tag == "hide_code") {
    m.HideCode = TextToBoolDef(element.GetText(), false);
  } else if (tag == "show_dont_show_me_again") {
    m.ShowDontShowAgain = TextToBoolDef(element.GetText(), false);
  } else if (tag == "show_kb_link") {
    m.ShowKBLink = TextToBoolDef(element.GetText(), false);
  } else {
    // Each text tag maps to a member pointer that FieldText fills; a repeated tag overwrites the
    // earlier value.
    static const std::pair<const char*, std::string TErrorMessage::*> kTexts[] = {
        {"problem", &TErrorMessage::Problem},
        {"solution", &TErrorMessage::Solution},
        {"problemheading", &TErrorMessage::ProblemHeading},
        {"solutionheading", &TErrorMessage::SolutionHeading},
        {"area", &TErrorMessage::Area},
        {"internal_description", &TErrorMessage::InternalDescription},
        {"internal_message", &TErrorMessage::InternalMessage},
        {"notes", &TErrorMessage::Notes},
        {"functionality", &TErrorMessage::Functionality},
        {"dont_show_me_again_text", &TErrorMessage::DontShowAgainText},
    };
    for (const auto& [name, field] : kTexts) {
      if (tag == name) {
        m.*field = FieldText(element);
        return;
      }
    }
  }
}

// A record needs a positive code and a non-empty Area, Functionality and InternalMessage; the
// other fields may be missing.
bool IsValid(const TErrorMessage& m) {
  return m.Code > 0 && !m.Area.empty() && !m.Functionality.empty() && !m.InternalMessage.empty();
}

}  // namespace

void TErrorMessenger::LoadFromModule(void* module) {
  platform::LONG error = 0;
  // The lookup's error code is not examined; only whether data came back decides.
  auto data = platform::Modules().FindResource(module, platform::RT_RCDATA, kCatalogueResourceId, error);
  if (data) LoadFromResourceData(*data);
}

void TErrorMessenger::LoadFromResourceData(std::string_view data) {
  // An empty resource leaves the current list as it is, whereas LoadFromDocument clears it first.
  if (data.empty()) return;
  std::unique_ptr<xml::TMyXMLDocument> document(xml::LoadXMLDocument(data));
  LoadFromDocument(*document);
}

void TErrorMessenger::LoadFromDocument(const xml::TMyXMLDocument& document) {
  // The list is cleared before reading, so it is already empty when a catalogue without valid
  // records raises the exception.
  Messages.clear();
  Messages.reserve(5000);
  const xml::TMyXMLElement* root = document.DocumentElement();
  // The first "record" child of the root and every sibling after it are each read as a record; a
  // document without a root gives none.
  for (const xml::TMyXMLNode* record = root ? root->FindChild("record") : nullptr; record != nullptr;
       record = record->NextSibling()) {
    TErrorMessage m;
    for (const xml::TMyXMLNode* child : record->ChildNodes()) {
      // Text and other non-element children between the fields are skipped.
      if (child->Type() != xml::ntElement) continue;
      try {
        ReadField(m, *child);
      } catch (const std::exception&) {
        // The field stays unset; the record's other fields are still read.
      }
    }
    if (IsValid(m)) Messages.push_back(std::move(m));
  }
  // The stable sort keeps catalogue order among equal codes, but the bisection may still land on
  // any one of them.
  std::stable_sort(Messages.begin(), Messages.end(),
                   [](const TErrorMessage& a, const TErrorMessage& b) { return a.Code < b.Code; });
  if (Messages.empty()) throw EErrorMsngrLoadError(kLoadError);
}

const TErrorMessage* TErrorMessenger::FindMessage(std::int32_t id) const {
  // Signed 64-bit bounds let high start at -1 for an empty list, so the loop does not run.
  // Example: codes 5, 9, 12 and id 12: middle 1 (9 < 12) gives low 2, then middle 2 matches.
  std::int64_t low = 0, high = static_cast<std::int64_t>(Messages.size()) - 1;
  while (low <= high) {
    const std::int64_t middle = (low + high) / 2;
    const TErrorMessage& m = Messages[static_cast<std::size_t>(middle)];
    if (m.Code == id) return &m;
    if (m.Code < id)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return nullptr;
}

namespace {

// The default single button: OK, with glyph 30108 (the id ButtonGlyphId gives mrOk) and an empty
// caption, so the standard "OK" caption is used.
constexpr std::int32_t kDefaultResult[] = {mrOk};
constexpr std::int32_t kDefaultGlyph[] = {30108};
const std::string kDefaultCaption[] = {""};

}  // namespace

// The default OK button and no format arguments.
int TErrorMessenger::ShowInfo(std::int32_t id, std::int32_t helpContext) { return ShowInfoFmt(id, {}, helpContext); }

int TErrorMessenger::ShowInfoFmt(std::int32_t id, const FormatArgList& args, std::int32_t helpContext) {
  return ShowInfoCstmFmt(id, args, kDefaultResult, kDefaultGlyph, kDefaultCaption, helpContext);
}

int TErrorMessenger::ShowInfoCstmFmt(std::int32_t id, const FormatArgList& args,
                                     std::span<const std::int32_t> modalResults, std::span<const std::int32_t> glyphs,
                                     std::span<const std::string> captions, std::int32_t helpContext) {
  return Show(InformationTemplate(), id, false, args, {}, modalResults, glyphs, captions, helpContext);
}

int TErrorMessenger::ShowProblemSolutionFmt(std::int32_t id, const FormatArgList& problemArgs,
                                            const FormatArgList& solutionArgs, std::int32_t helpContext) {
  return ShowProblemSolutionCstmFmt(id, problemArgs, solutionArgs, kDefaultResult, kDefaultGlyph, kDefaultCaption,
                                    helpContext);
}

int TErrorMessenger::ShowProblemSolutionCstmFmt(std::int32_t id, const FormatArgList& problemArgs,
                                                const FormatArgList& solutionArgs,
                                                std::span<const std::int32_t> modalResults,
                                                std::span<const std::int32_t> glyphs,
                                                std::span<const std::string> captions, std::int32_t helpContext) {
  return Show(ProblemTemplate(), id, true, problemArgs, solutionArgs, modalResults, glyphs, captions, helpContext);
}

int TErrorMessenger::Show(TKVMessageDlgInfo info, std::int32_t id, bool problemSolution, FormatArgs problemArgs,
                          FormatArgs solutionArgs, std::span<const std::int32_t> modalResults,
                          std::span<const std::int32_t> glyphs, std::span<const std::string> captions,
                          std::int32_t helpContext) {
  info.HelpContext = helpContext;
  info.Code = id;
  // This check runs before anything is filled in, so the writes into Buttons stay within its
  // kMaxButtons entries.
  if (modalResults.size() > static_cast<std::size_t>(kMaxButtons)) throw std::runtime_error("Buttons array too large");
  info.ButtonCount = static_cast<std::int32_t>(modalResults.size());
  for (std::size_t i = 0; i < modalResults.size(); ++i) {
    info.Buttons[i].ModalResult = modalResults[i];
    // A glyph missing from the array falls back to the modal result's standard glyph, and a
    // missing caption to the standard caption.
    info.Buttons[i].Glyph = i < glyphs.size() ? glyphs[i] : kGlyphStandard;
    info.Buttons[i].Caption = i < captions.size() ? captions[i] : std::string();
  }
  // These default headings are set first; a message's own headings replace them further down.
  if (problemSolution) {
    info.Paragraph1.Heading = "Problem";
    info.Paragraph2.Heading = "Solution";
  }
  const TErrorMessage* msg = FindMessage(id);
  if (msg) {
    if (msg->ShowDontShowAgain) {
      // A stored non-zero answer means the message was suppressed: that answer is returned at once
      // and no dialog is shown.
      const int stored = ReadDontShowChoice(id);
      if (stored != 0) return stored;
      info.CheckBoxText = msg->DontShowAgainText.empty() ? "Don't show this message again" : msg->DontShowAgainText;
    }
    // The caller's help context is kept unless it is -1; in that case the catalogue's HelpId,
    // which is -1 when absent, is used.
    if (info.HelpContext == -1) info.HelpContext = msg->HelpId;
    info.Paragraph1.Text = SafeFormat(msg->Problem, problemArgs);
    info.ShowCode = !msg->HideCode;
    info.ShowKBLink = msg->ShowKBLink;
  } else {
    // An unknown id shows InternalErrorText built from the id and the problem arguments, and the
    // code is never shown.
    info.Paragraph1.Text = InternalErrorText(id, problemArgs);
    info.ShowCode = false;
  }
  if (problemSolution) {
    if (msg) {
      if (!msg->ProblemHeading.empty()) info.Paragraph1.Heading = msg->ProblemHeading;
      if (!msg->SolutionHeading.empty()) info.Paragraph2.Heading = msg->SolutionHeading;
      info.Paragraph2.Text = SafeFormat(msg->Solution, solutionArgs);
    } else {
      info.Paragraph2.Text = "Please contact technical support.";
    }
  }
  const int result = ShowDlg ? ShowDlg(info) : mrOk;
  // A cancelled dialog never stores the choice, so closing the window does not suppress the
  // message; otherwise a ticked box stores the result of the pressed button.
  if (result != mrCancel && !info.CheckBoxText.empty() && info.CheckBoxChecked) SaveDontShowChoice(id, result);
  return result;
}

int TErrorMessenger::ReadDontShowChoice(std::int32_t id) const {
  // Without a settings file, no message counts as suppressed.
  if (SettingsFileName.empty()) return 0;
  return platform::GetPrivateProfileInt(kSettingsSection, std::to_string(id), 0, SettingsFileName);
}

void TErrorMessenger::SaveDontShowChoice(std::int32_t id, int result) const {
  if (SettingsFileName.empty()) return;
  try {
    // The settings folder is made on first use; a folder that cannot be made fails the write.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(SettingsFileName).parent_path(), ignored);
    // The stored value is the result in decimal; ReadDontShowChoice later returns it as the
    // suppressed answer.
    platform::WritePrivateProfileString(kSettingsSection, std::to_string(id), std::to_string(result), SettingsFileName);
  } catch (...) {
    // Not kept: the message will simply be shown again next time.
  }
}

}  // namespace rudoz::messages
