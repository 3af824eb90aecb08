#pragma once
// The process's current directory and the library search the binding needs, as Windows paths
// inside the platform's machine. A library named without a directory is found in the program
// directory, the current directory, then the system directories, as Windows searches.
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace rudoz::nativedb::process {

// The current directory with a trailing delimiter only at a drive root; the program directory
// until it is changed.
std::string CurrentDirectory();
// False with a Windows error when the directory does not exist.
bool SetCurrentDirectory(std::string_view directory, platform::LONG& error);
// SearchPathA without path and extension: the full path of the file, or empty with
// ERROR_FILE_NOT_FOUND.
std::string SearchPath(std::string_view file, platform::LONG& error);
// LoadLibraryA: a bare name is searched as above, a relative path is taken from the current
// directory.
void* LoadLibrary(std::string_view file, platform::LONG& error);

// Restores the current directory when it goes away.
class CurrentDirectoryGuard {
 public:
  CurrentDirectoryGuard() : saved_(CurrentDirectory()) {}
  ~CurrentDirectoryGuard();
  CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
  CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

 private:
  std::string saved_;
};

}  // namespace rudoz::nativedb::process
