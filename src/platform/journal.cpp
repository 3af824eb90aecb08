/*
 * Keeps journal entries in a process-wide list guarded by one mutex, and appends each entry to the
 * file named by RUDOZ_JOURNAL when that variable is set.
 */
#include "platform/journal.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace rudoz::platform {
namespace {

std::mutex& Lock() {
  // Function-local statics are built on first use, so callers running during static initialization
  // still find them ready.
  static std::mutex lock;
  return lock;
}

std::vector<std::string>& Entries() {
  static std::vector<std::string> entries;
  return entries;
}

}  // namespace

void JournalRecord(std::string_view entry) {
  std::string line(entry);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  std::lock_guard guard(Lock());
  Entries().push_back(line);
  if (const char* path = std::getenv("RUDOZ_JOURNAL"); path && *path) {
    // Appending one whole line per call keeps the file readable when several processes share it.
    if (std::FILE* f = std::fopen(path, "ab")) {
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  }
}

std::vector<std::string> JournalEntries() {
  std::lock_guard guard(Lock());
  return Entries();
}

void JournalClear() {
  std::lock_guard guard(Lock());
  Entries().clear();
}

}  // namespace rudoz::platform
