/*
 * Builds the error messenger's four message box templates from one shared helper, so they differ
 * only in caption and icon.
 */
#include "messages/message_templates.h"

namespace rudoz::messages {
namespace {

TKVMessageDlgInfo Template(const char* caption, int icon) {
  TKVMessageDlgInfo info;
  info.Caption = caption;
  info.IconId = icon;
  // -1 leaves help, position and code unset; ShowCode is already on, so a code of 0 or more set
  // later shows in the caption.
  info.HelpContext = -1;
  info.Left = -1;
  info.Top = -1;
  info.Code = -1;
  info.ShowCode = true;
  return info;
}

}  // namespace

TKVMessageDlgInfo ProblemTemplate() { return Template("Point of Sale Message", IDI_EXCLAMATION); }
TKVMessageDlgInfo InformationTemplate() { return Template("Point of Sale Message", IDI_ASTERISK); }
TKVMessageDlgInfo WarningTemplate() { return Template("Warning", IDI_HAND); }
TKVMessageDlgInfo QuestionTemplate() { return Template("Point of Sale Message", IDI_QUESTION); }

}  // namespace rudoz::messages
