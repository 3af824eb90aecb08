/*
 * Keeps the installed platform in one file-local pointer that ScopedPlatform sets and restores and
 * Current reads, throwing when it is empty.
 */
#include "platform/platform.h"

#include <stdexcept>

namespace rudoz::platform {
namespace {
Platform* g_current = nullptr;
}

Platform& Current() {
  if (!g_current) throw std::logic_error("no platform installed");
  return *g_current;
}

ScopedPlatform::ScopedPlatform(Platform& p) : previous_(g_current) { g_current = &p; }
ScopedPlatform::~ScopedPlatform() { g_current = previous_; }

}  // namespace rudoz::platform
