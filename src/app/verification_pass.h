#pragma once
// The verification pass: every probe of the workstation in a fixed order, each answer turned
// into a status line, the fix buttons and the database area shown as the answers call for.
#include <string>

#include "app/pass_view.h"
#include "dblog/translated_errors.h"

namespace rudoz {

// What the last pass found, read by the main window's buttons.
struct TPassResults {
  std::string FLastLogPath;
  std::string FCompanyDataName;
  // The translated error that matched the server's last start-up error; all empty when none.
  // Changed only when a pass reaches a start-up error line.
  TTranslatedErrorDefinition FStartupError;
};

// The status texts of the pass.
namespace pass_texts {
inline constexpr const char* kNotAdmin =
    "Could not verify security rights for the user. \r\nPlease use administrative account to run this tool.";
inline constexpr const char* kNotInstalled = "RUDOZ not Installed";
inline constexpr const char* kServerWorkstation = "Server Workstation";
inline constexpr const char* kClientWorkstation = "Client Workstation";
inline constexpr const char* kRunning = "Running";
inline constexpr const char* kStopped = "Stopped/Not Started";
inline constexpr const char* kTcpIpUnbound = "Some of adapter(s) may have disabled TCP/IP protocol.";
inline constexpr const char* kTcpIpBroken = "Absent/Broken";
inline constexpr const char* kTcpIpEnabled = "Enabled";
inline constexpr const char* kPortsBlocked = "Ports: %s blocked.";
inline constexpr const char* kNoOsFirewall = "No OS Firewall. OS Version: ";
inline constexpr const char* kExceptionsMissing = "Some of RUDOZ Applications are not defined in Firewall exceptions.";
inline constexpr const char* kExceptionsDefined = "Needed RUDOZ Application exceptions defined in Windows Firewall.";
inline constexpr const char* kFirewallDisabled = "Windows Firewall disabled.";
inline constexpr const char* kCheckConfigurationFor = "Please check configuration for ";
inline constexpr const char* kNotDetected = "Not detected.";
inline constexpr const char* kConfigLoadError = "Could not load configuration file.";
inline constexpr const char* kNeverStarted = "Never started.";
inline constexpr const char* kStartedSuccessfully = "Started successfully";
inline constexpr const char* kLogLoadError = "Could not load server log file.";
}  // namespace pass_texts

// "Ports: %s blocked." with the blocked-ports text.
std::string FormatPortsBlocked(const std::string& blocked);

// Turns a start-up error line into its status text: the matching definition's title (recorded
// in FStartupError, and "&Display Fix Instructions..." shown), or the line from its third
// character on followed by " - *".
std::string TranslateStartupError(IPassView& view, TPassResults& results, const std::string& errorLine);

// "Could not load configuration file." in red on one status line.
void ShowConfigLoadError(IPassView& view, TStatusLine line);

// Empties the eight status lines (colours stay), hides the fix buttons, the instructions button
// and the database area, shows the look-up button, and pumps once.
void ClearResults(IPassView& view);

// Runs the pass. An error that a probe does not catch ends the pass and propagates to the
// caller (the application's top-level handler); the cursor is restored on every exit.
void RunVerificationPass(IPassView& view, TPassResults& results);

}  // namespace rudoz
