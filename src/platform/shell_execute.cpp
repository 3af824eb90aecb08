/*
 * Records each ShellExecuteA call in the journal and passes the file to a process-wide opener
 * guarded by a mutex; it returns 42, or 2 when an installed opener refuses.
 */
#include "platform/shell_execute.h"

#include <mutex>
#include <string>

#include "platform/journal.h"

namespace rudoz::platform {
namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

ShellOpener& Opener() {
  static ShellOpener opener;
  return opener;
}

}  // namespace

void SetShellOpener(ShellOpener opener) {
  std::lock_guard guard(Lock());
  Opener() = std::move(opener);
}

std::intptr_t ShellExecuteA(std::uintptr_t /*window*/, std::string_view verb, std::string_view file,
                            std::string_view parameters, std::string_view directory, int show) {
  std::string entry = "ShellExecuteA ";
  entry.append(verb).append(" \"").append(file).append("\" \"").append(parameters);
  entry.append("\" \"").append(directory).append("\" ").append(std::to_string(show));
  JournalRecord(entry);
  // The opener is copied under the lock and called outside it, so SetShellOpener can run while an
  // opener works.
  ShellOpener opener;
  {
    std::lock_guard guard(Lock());
    opener = Opener();
  }
  if (opener && !opener(file)) return 2;
  return 42;
}

}  // namespace rudoz::platform
