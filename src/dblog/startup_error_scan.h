#pragma once
// The start-up error scan over an open log file within a memory budget. A log can grow large
// while the server runs, and a line of it can be longer than the memory the tool may spend; the
// answer lies in the lines after the last start, so the scan passes once over the file to find
// the first NUL (which ends the text), then walks the lines from the end holding at most a few
// chunks of the budget, never a whole long line unless it is the error line itself.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/files.h"

namespace rudoz {

// What a scan may hold in memory by default.
inline constexpr std::size_t kStartupScanMemoryBudget = std::size_t{16} << 20;

// FindStartupError of the file's text (from the current position to its end, up to the first
// NUL). Nothing when the file cannot be read through, or when the error line found is longer
// than half the budget.
std::optional<std::string> ScanStartupError(platform::IReadFile& file,
                                            std::size_t memoryBudget = kStartupScanMemoryBudget);

}  // namespace rudoz
