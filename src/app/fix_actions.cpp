/*
 * Each of the two fixes runs only after a Yes to its confirmation, and its success or failure is
 * reported in an information or error box; any other answer does nothing.
 */
#include "app/fix_actions.h"

#include "probes/tcpip.h"
#include "probes/windows_firewall.h"

namespace rudoz {

using namespace fix_texts;

void RemoveFilteringAction(IMessageBoxes& boxes) {
  if (boxes.Show(mtConfirmation, kConfirmRemoveFiltering, TMsgButtons::YesNo) != mrYes) return;
  if (RemovePortFiltering())
    boxes.Show(mtInformation, kFilteringRemoved, TMsgButtons::OK);
  else
    boxes.Show(mtError, kFilteringNotRemoved, TMsgButtons::OK);
}

void AddFirewallExceptionsAction(IMessageBoxes& boxes) {
  if (boxes.Show(mtConfirmation, kConfirmAddExceptions, TMsgButtons::YesNo) != mrYes) return;
  if (AddFirewallExceptions())
    boxes.Show(mtInformation, kExceptionsAdded, TMsgButtons::OK);
  else
    boxes.Show(mtError, kExceptionsNotAdded, TMsgButtons::OK);
}

}  // namespace rudoz
