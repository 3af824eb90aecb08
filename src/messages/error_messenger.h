#pragma once
// The product's error messenger: coded messages from the catalogue of the message library,
// shown as product message boxes with a problem and a solution paragraph, an optional
// don't-show-again check box (the choice kept in a settings file) and an optional support link.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "messages/error_message.h"
#include "messages/message_dlg_info.h"
#include "messages/safe_format.h"

namespace rudoz::xml {
class TMyXMLDocument;
}

namespace rudoz::messages {

// The catalogue could not be loaded: "Error initializing messaging system.".
class EErrorMsngrLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kCatalogueResourceId = 242;

// Format arguments as callers write them: {"Shop", 3}.
using FormatArgList = std::vector<FormatArg>;

struct TErrorMessenger {
  std::vector<TErrorMessage> Messages;  // sorted by Code
  std::string SettingsFileName;         // INI file of the don't-show choices (a path of this machine)
  MessageDlgShower ShowDlg;             // the message form

  // Reads RT_RCDATA 242 of a loaded module. A missing or empty resource changes nothing; a
  // catalogue without any valid record raises EErrorMsngrLoadError.
  void LoadFromModule(void* module);
  // The same for the resource's bytes (the catalogue's XML text).
  void LoadFromResourceData(std::string_view data);
  // Replaces the list by the valid records of the document; raises EErrorMsngrLoadError when
  // none is left.
  void LoadFromDocument(const xml::TMyXMLDocument& document);
  // Binary search by code; nullptr when absent.
  const TErrorMessage* FindMessage(std::int32_t id) const;

  // The show operations return the modal result, or the stored answer of a suppressed message.
  // Custom buttons: one entry per button in modalResults; glyphs and captions run parallel to it
  // (a shorter array leaves the standard glyph and caption). More than five buttons raise
  // "Buttons array too large" before anything is shown.
  int ShowInfo(std::int32_t id, std::int32_t helpContext);
  int ShowInfoFmt(std::int32_t id, const FormatArgList& args, std::int32_t helpContext);
  int ShowInfoCstmFmt(std::int32_t id, const FormatArgList& args, std::span<const std::int32_t> modalResults,
                      std::span<const std::int32_t> glyphs, std::span<const std::string> captions,
                      std::int32_t helpContext);
  int ShowProblemSolutionFmt(std::int32_t id, const FormatArgList& problemArgs, const FormatArgList& solutionArgs,
                             std::int32_t helpContext);
  int ShowProblemSolutionCstmFmt(std::int32_t id, const FormatArgList& problemArgs, const FormatArgList& solutionArgs,
                                 std::span<const std::int32_t> modalResults, std::span<const std::int32_t> glyphs,
                                 std::span<const std::string> captions, std::int32_t helpContext);

  // Section "Messages", key the id in decimal, value the modal result; 0: not suppressed.
  int ReadDontShowChoice(std::int32_t id) const;
  // Errors are ignored: the choice is then simply not kept.
  void SaveDontShowChoice(std::int32_t id, int result) const;

 private:
  int Show(TKVMessageDlgInfo info, std::int32_t id, bool problemSolution, FormatArgs problemArgs,
           FormatArgs solutionArgs, std::span<const std::int32_t> modalResults, std::span<const std::int32_t> glyphs,
           std::span<const std::string> captions, std::int32_t helpContext);
};

}  // namespace rudoz::messages
