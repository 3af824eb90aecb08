/*
 * Connects the log-view and fix-instruction actions to the shared text viewer. The log is read
 * through LoadTextFile, and the instructions are split into lines with SplitTextLines.
 */
#include "dblog/database_actions.h"

#include "dblog/frm_db_utils_problems.h"
#include "dblog/text_file.h"

namespace rudoz {

bool ViewDatabaseLog(const std::string& lastLogPath, QWidget* owner) {
  TStringList lines;
  if (!LoadTextFile(lastLogPath, lines, 100)) return false;
  ShowTextViewer(lines, "View Log", "Server Log:", " ", owner);
  return true;
}

void ShowFixInstructions(const TTranslatedErrorDefinition& startupError, QWidget* owner) {
  // No viewer opens for a definition whose error text is empty, even if it has instructions.
  if (startupError.ErrorText.empty()) return;
  ShowTextViewer(SplitTextLines(startupError.Instructions), startupError.Title, startupError.Cause, " ", owner);
}

}  // namespace rudoz
