#pragma once
// The robust whole-file reader that every text file of the tool goes through: the server's
// message logs and the database configuration file. The database server may be writing a log
// while it is read, so the file is opened for shared reading and a file another process holds
// is tried again after a pause.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace rudoz {

// A list of text lines (Windows-1252).
using TStringList = std::vector<std::string>;

inline constexpr int kLoadTextFileAttempts = 11;

// Reads the whole file into lines (CR LF, LF and CR each end a line; the text ends at its
// first NUL). Up to 11 attempts, each failed one followed by the pause. True when read; on
// false the list is left as it was.
bool LoadTextFile(const std::string& path, TStringList& lines, unsigned pauseMilliseconds);

// Splits text into lines as LoadTextFile does (stops at the first NUL; a final line break
// ends the last line and adds no empty one).
TStringList SplitTextLines(std::string_view text);

// Opens the file for shared reading with LoadTextFile's attempts and pauses; nullptr when
// every attempt failed (the file is missing, held by another process or denied).
std::unique_ptr<platform::IReadFile> OpenTextFileWithRetries(const std::string& path, unsigned pauseMilliseconds);

}  // namespace rudoz
