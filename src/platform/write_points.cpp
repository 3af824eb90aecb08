/*
 * Keeps the single test hook behind a mutex. An atomic flag, updated together with the hook, lets
 * PassWritePoint skip the lock entirely when no hook is installed.
 */
#include "platform/write_points.h"

#include <atomic>
#include <mutex>

namespace rudoz::platform::io {
namespace {
std::mutex g_hookMutex;
WritePointHook g_hook;
std::atomic<bool> g_hookSet{false};
}  // namespace

void SetWritePointHook(WritePointHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_hook = std::move(hook);
  g_hookSet = static_cast<bool>(g_hook);
}

int PassWritePoint(const WritePoint& point) {
  // The relaxed check is only a fast path: the hook is tested again under the lock before it is
  // called.
  if (!g_hookSet.load(std::memory_order_relaxed)) return 0;
  std::lock_guard lock(g_hookMutex);
  return g_hook ? g_hook(point) : 0;
}

}  // namespace rudoz::platform::io
