/*
 * Records a help-context request as a journal line carrying the context number in decimal.
 */
#include "platform/help_request.h"

#include <string>

#include "platform/journal.h"

namespace rudoz::platform {

void HelpContextRequest(int context) { JournalRecord("WinHelp HELP_CONTEXT " + std::to_string(context)); }

}  // namespace rudoz::platform
