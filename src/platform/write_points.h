#pragma once
// Write points: every operation of the host file toolkit that changes something on disk
// (creating, writing, cutting, flushing, removing, renaming a file, setting its time or mode) first
// passes one, where a fault-injection test can stop the process or make the operation fail.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace rudoz::platform::io {

enum class WriteKind { Create, Write, Truncate, Sync, Remove, Rename, SetTime, SetMode };

struct WritePoint {
  WriteKind kind;
  const char* what;         // a short label: "journal header", "entry data", "registry", ...
  int fd = -1;              // Write, Truncate, Sync: the file
  std::int64_t offset = 0;  // Write: where; Truncate: the new size
  const void* data = nullptr;
  std::size_t size = 0;
};

// Calls the installed hook, if any; a non-zero answer is an errno the operation fails with.
int PassWritePoint(const WritePoint& point);

// For tests only: the function called at every write point; an empty function removes it.
using WritePointHook = std::function<int(const WritePoint&)>;
void SetWritePointHook(WritePointHook hook);

}  // namespace rudoz::platform::io
