/*
 * Records each MessageBeep type in the journal and always reports success.
 */
#include "platform/system_sound.h"

#include <string>

#include "platform/journal.h"

namespace rudoz::platform {

bool MessageBeep(unsigned type) {
  JournalRecord("MessageBeep " + std::to_string(type));
  return true;
}

}  // namespace rudoz::platform
