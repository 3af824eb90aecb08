/*
 * Checks that rudoz.exe sits in the running program's directory.
 */
#include "app/startup_check.h"

#include "platform/platform.h"

namespace rudoz {

bool ProgramIsInInstallationDirectory() {
  const std::string path = platform::Files().ProgramPath();
  // The path is split at its last backslash; a path without one leaves dir empty, so the check
  // looks for a bare rudoz.exe.
  const std::size_t slash = path.find_last_of('\\');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return platform::Files().FileExists(dir + "rudoz.exe");
}

}  // namespace rudoz
