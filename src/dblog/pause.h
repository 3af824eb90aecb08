#pragma once
// The pause between attempts to open a file that another process holds. Tests replace it to
// count the pauses instead of waiting.
#include <functional>

namespace rudoz {

// Waits the given number of milliseconds (or calls the installed replacement).
void PauseMilliseconds(unsigned milliseconds);

// Replaces the pause for the life of this object.
class ScopedPauseHook {
 public:
  explicit ScopedPauseHook(std::function<void(unsigned)> hook);
  ~ScopedPauseHook();
  ScopedPauseHook(const ScopedPauseHook&) = delete;
  ScopedPauseHook& operator=(const ScopedPauseHook&) = delete;

 private:
  std::function<void(unsigned)> previous_;
};

}  // namespace rudoz
