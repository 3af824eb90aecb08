#pragma once
// Help requests: the application asking the help system for the topic of a help context
// (WinHelp with HELP_CONTEXT), recorded in the platform's journal as "WinHelp HELP_CONTEXT <n>".
namespace rudoz::platform {

void HelpContextRequest(int context);

}  // namespace rudoz::platform
