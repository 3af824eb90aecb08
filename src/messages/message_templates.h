#pragma once
// The message box templates of the error messenger: no paragraphs, no check box, no buttons,
// default result 0, help context -1, no position, code -1, the code shown, no support link;
// they differ in caption and icon.
#include "messages/message_dlg_info.h"

namespace rudoz::messages {

TKVMessageDlgInfo ProblemTemplate();      // "Point of Sale Message", exclamation icon
TKVMessageDlgInfo InformationTemplate();  // "Point of Sale Message", information icon
TKVMessageDlgInfo WarningTemplate();      // "Warning", error icon
TKVMessageDlgInfo QuestionTemplate();     // "Point of Sale Message", question icon

}  // namespace rudoz::messages
