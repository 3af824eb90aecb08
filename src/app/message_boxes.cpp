/*
 * Maps each message box kind to the title its box shows.
 */
#include "app/message_boxes.h"

namespace rudoz {

const char* MessageBoxTitle(TMsgDlgType kind) {
  switch (kind) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirm";
  }
  // A value outside the four kinds gets an empty title.
  return "";
}

}  // namespace rudoz
