/*
 * Keeps a process-wide current directory behind a mutex, normalises Windows-style paths and
 * resolves them against it, and uses it to find files and load libraries through the platform's
 * file and module services. CurrentDirectory falls back to the program directory while nothing has
 * been set. SetCurrentDirectory replaces the directory only with one that exists, and
 * CurrentDirectoryGuard restores the value it saved when it was constructed.
 */
#include "nativedb/process_directory.h"

#include <mutex>

#include "nativedb/text_helpers.h"
#include "platform/platform.h"

namespace rudoz::nativedb::process {

namespace {

std::mutex g_mutex;
std::string g_current;  // empty: the program directory

bool HasDrive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// Trailing delimiters go except at a drive root, and a bare drive gains one: "C:\dir\" becomes
// "C:\dir", "C:" becomes "C:\", and "C:\" stays as it is.
std::string WithoutTrailingDelimiter(std::string dir) {
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  if (dir.size() == 2 && HasDrive(dir)) dir += '\\';
  return dir;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') return dir + "\\" + std::string(name);
  return dir + std::string(name);
}

// A path made absolute against the current directory.
std::string Absolute(std::string_view path) {
  // Paths with a drive, or with two leading delimiters, are already absolute. A rooted path such
  // as "\tmp" takes the current drive, so with a current directory of "D:\work" it becomes
  // "D:\tmp".
  if (HasDrive(path) ||
      (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')))
    return std::string(path);
  std::string cur = CurrentDirectory();
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return cur.substr(0, 2) + std::string(path);
  return Join(cur, path);
}

}  // namespace

std::string CurrentDirectory() {
  {
    std::lock_guard lock(g_mutex);
    // The lock is released before the platform is asked for the program directory.
    if (!g_current.empty()) return g_current;
  }
  return WithoutTrailingDelimiter(platform::Files().ProgramDir());
}

bool SetCurrentDirectory(std::string_view directory, platform::LONG& error) {
  std::string dir = WithoutTrailingDelimiter(Absolute(directory));
  // An empty argument would resolve to the current directory itself, so it is refused explicitly.
  if (directory.empty() || !platform::Files().DirectoryExists(dir)) {
    error = platform::ERROR_FILE_NOT_FOUND;
    return false;
  }
  std::lock_guard lock(g_mutex);
  g_current = dir;
  error = platform::ERROR_SUCCESS;
  return true;
}

std::string SearchPath(std::string_view file, platform::LONG& error) {
  auto& files = platform::Files();
  error = platform::ERROR_SUCCESS;
  if (file.empty()) {
    error = platform::ERROR_FILE_NOT_FOUND;
    return {};
  }
  if (!ExtractFilePath(file).empty()) {
    std::string p = Absolute(file);
    if (files.FileExists(p)) return p;
    error = platform::ERROR_FILE_NOT_FOUND;
    return {};
  }
  const std::string dirs[] = {files.ProgramDir(), CurrentDirectory(), "C:\\Windows\\System32", "C:\\Windows"};
  for (const std::string& dir : dirs) {
    std::string p = Join(dir, file);
    if (files.FileExists(p)) return p;
  }
  error = platform::ERROR_FILE_NOT_FOUND;
  return {};
}

void* LoadLibrary(std::string_view file, platform::LONG& error) {
  std::string path = SearchPath(file, error);
  if (path.empty()) {
    error = 126;  // ERROR_MOD_NOT_FOUND
    return nullptr;
  }
  return platform::Modules().LoadLibrary(path, error);
}

CurrentDirectoryGuard::~CurrentDirectoryGuard() {
  // Back to what it was, even if that directory went away meanwhile.
  std::lock_guard lock(g_mutex);
  g_current = saved_;
}

}  // namespace rudoz::nativedb::process
