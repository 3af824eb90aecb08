#pragma once
// Records the pauses between file attempts instead of waiting them.
#include <vector>

#include "dblog/pause.h"

namespace rudoz::testing {

class PauseRecorder {
 public:
  PauseRecorder() : hook_([this](unsigned ms) { pauses.push_back(ms); }) {}
  std::vector<unsigned> pauses;

 private:
  ScopedPauseHook hook_;
};

}  // namespace rudoz::testing
