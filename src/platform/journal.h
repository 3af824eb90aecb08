#pragma once
// The journal of calls that would leave the program on a real machine (the shell opening an
// address, the product's URL protocol handler, system sounds, help requests). Tests read it;
// when the environment variable RUDOZ_JOURNAL names a file, each entry is also appended there
// as one line.
#include <string>
#include <string_view>
#include <vector>

namespace rudoz::platform {

// Records one entry (line breaks in it become blanks, so that one call stays one line).
void JournalRecord(std::string_view entry);
// Every entry recorded since the start or the last JournalClear, oldest first.
std::vector<std::string> JournalEntries();
void JournalClear();

}  // namespace rudoz::platform
