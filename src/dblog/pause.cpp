/*
 * Pauses by sleeping the calling thread unless a ScopedPauseHook has installed a replacement,
 * which it keeps for its lifetime and then swaps back for the previous one.
 */
#include "dblog/pause.h"

#include <chrono>
#include <thread>
#include <utility>

namespace rudoz {

namespace {
std::function<void(unsigned)>& Hook() {
  static std::function<void(unsigned)> hook;
  return hook;
}
}  // namespace

void PauseMilliseconds(unsigned milliseconds) {
  if (Hook()) {
    Hook()(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ScopedPauseHook::ScopedPauseHook(std::function<void(unsigned)> hook) : previous_(std::move(Hook())) {
  Hook() = std::move(hook);
}

ScopedPauseHook::~ScopedPauseHook() { Hook() = std::move(previous_); }

}  // namespace rudoz
