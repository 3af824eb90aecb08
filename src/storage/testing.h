#pragma once
// Hooks for tests only: a function called at every write point of the storage code (before each
// host write, truncation, flush, creation, removal and rename), which may stop the process there
// or answer an errno for the operation to fail with; and a switch that turns the rollback journal
// off, to show what it protects against.
#include "storage/posix_io.h"

namespace rudoz::storage::testing {

// The toolkit's hook (platform/write_points.h): registry writes pass the same points.
using platform::io::SetWritePointHook;  // an empty function removes it
using platform::io::WritePointHook;

void SetJournalEnabled(bool enabled);
bool JournalEnabled();

}  // namespace rudoz::storage::testing
