/*
 * Finds the client library and engine programs once per process and caches them in g_library and
 * g_programs under g_mutex. A non-null g_library marks the cache as filled, so
 * DiscoverProductPrograms repeats the whole search on each call until some load succeeds.
 * ForgetProductPrograms clears the cache without freeing the library.
 */
#include "connect/product_programs.h"

#include <mutex>

#include "connect/connect_texts.h"
#include "nativedb/process_directory.h"
#include "platform/platform.h"

namespace rudoz::connect {
namespace {

std::mutex g_mutex;
void* g_library = nullptr;
TProductPrograms g_programs;

// Returns dir plus the first name, in array order, whose file exists. When none exists it returns
// the bare last name without the directory; for names {"a", "b"} with neither present, the result
// is "b".
template <std::size_t N>
std::string FirstExisting(const std::string& dir, const char* const (&names)[N]) {
  for (const char* name : names)
    if (platform::Files().FileExists(dir + name)) return dir + name;
  return names[N - 1];
}

}  // namespace

std::string FindEngine10Path(const std::string& dir) { return FirstExisting(dir, texts::kEngines10); }
std::string FindEngine9Path(const std::string& dir) { return FirstExisting(dir, texts::kEngines9); }

TProductPrograms DiscoverProductPrograms() {
  std::lock_guard lock(g_mutex);
  if (g_library) return g_programs;
  const std::string programDir = platform::Files().ProgramDir();
  std::string path;
  // First preference is a client library in the program's own directory. The first name that
  // exists wins, even if loading it fails below.
  for (const char* name : texts::kClientLibraries)
    if (platform::Files().FileExists(programDir + name)) {
      path = programDir + name;
      break;
    }
  platform::LONG error = 0;
  if (!path.empty()) {
    g_library = nativedb::process::LoadLibrary(path, error);
    // A library that exists but cannot be loaded is dropped, so the bare-name loop can still load
    // one and take its path from the search.
    if (!g_library) path.clear();
  }
  // Runs only while no library is loaded: each bare name is tried in order, stopping at the first
  // load that succeeds. When all fail, ClientLibrary stays empty.
  for (const char* name : texts::kClientLibraries) {
    if (g_library) break;
    g_library = nativedb::process::LoadLibrary(name, error);
    // The file Windows loaded for the bare name is the one its search finds first.
    if (g_library && path.empty()) path = nativedb::process::SearchPath(name, error);
  }
  g_programs.ClientLibrary = path;
  // The engines are looked up whether or not a client library was found.
  const std::string serverDir = programDir + texts::kDatabaseServerDir;
  g_programs.Engine10Path = FindEngine10Path(serverDir);
  g_programs.Engine9Path = FindEngine9Path(serverDir);
  return g_programs;
}

void ForgetProductPrograms() {
  std::lock_guard lock(g_mutex);
  g_library = nullptr;
  g_programs = {};
}

}  // namespace rudoz::connect
