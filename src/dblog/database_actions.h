#pragma once
// The database area's three button actions of the main window, ready to wire: view the
// newest server log, show the fix instructions of the matched start-up error, look up every
// translated error.
#include <string>

#include "dblog/translated_errors.h"

class QWidget;

namespace rudoz {

// Reads the log (100 ms between attempts) and shows it in the text viewer ("View Log",
// "Server Log:", " "). Shows nothing and returns false when it cannot be read (also for an
// empty path).
bool ViewDatabaseLog(const std::string& lastLogPath, QWidget* owner = nullptr);

// Shows the definition's steps one per line, its title as caption and its cause as the upper
// label; nothing when its error text is empty.
void ShowFixInstructions(const TTranslatedErrorDefinition& startupError, QWidget* owner = nullptr);

}  // namespace rudoz
