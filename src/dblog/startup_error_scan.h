#pragma once
// The start-up error scan over an open log file without splitting the whole log into lines.
// A log can grow large while the server runs; the answer lies in its last lines, so only the
// search for the first NUL (which ends the text) passes over the whole file, and the lines are
// then walked from the end.
#include <string>

#include "platform/files.h"

namespace rudoz {

// FindStartupError of the file's text (read from the current position to its end, up to the
// first NUL). Empty when the file cannot be read through.
std::string ScanStartupError(platform::IReadFile& file);

}  // namespace rudoz
