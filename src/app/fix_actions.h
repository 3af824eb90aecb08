#pragma once
// The two fixes the window offers, each asked for first and reported through a message box.
// The pass is not rerun: the status lines keep their texts until "V&erify Again".
#include "app/message_boxes.h"

namespace rudoz {

namespace fix_texts {
inline constexpr const char* kConfirmRemoveFiltering =
    "This option will remove all the port filtering settings from TCP/IP configuration. \r\nIf you do not want to do "
    "this, please add all needed ports to filtering options manually.\r\nProceed?";
inline constexpr const char* kFilteringRemoved =
    "TCP/IP port filtering removed. \r\nYou need to reboot computer for these changes to take an effect.";
inline constexpr const char* kFilteringNotRemoved =
    "Could not remove TCP/IP port filtering. Please make manual changes.";
inline constexpr const char* kConfirmAddExceptions =
    "This option add all needed RUDOZ applications to Windows Firewall exception list. Proceed?";
inline constexpr const char* kExceptionsAdded = "Windows Firewall was configured to open needed ports.";
inline constexpr const char* kExceptionsNotAdded =
    "Application could not configure Windows Firewall automatically. Please change preferences manually";
}  // namespace fix_texts

// Remove Filtering: confirmation, RemovePortFiltering, its outcome.
void RemoveFilteringAction(IMessageBoxes& boxes);
// Add applications to exception list: confirmation, AddFirewallExceptions, its outcome.
void AddFirewallExceptionsAction(IMessageBoxes& boxes);

}  // namespace rudoz
