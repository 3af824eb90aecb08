#include "app/verification_pass.h"

#include <cstdio>

#include "platform/platform.h"
#include "probes/installation.h"
#include "probes/os_info.h"
#include "probes/service_status.h"
#include "probes/tcpip.h"
#include "probes/third_party_firewall.h"
#include "probes/windows_firewall.h"

namespace rudoz {

namespace {

using namespace pass_texts;

// Puts the remembered cursor back however the pass ends.
class CursorGuard {
 public:
  explicit CursorGuard(IPassView& view) : view_(view) {}
  ~CursorGuard() {
    if (busy_) view_.RestoreCursor();
  }
  void Busy() {
    view_.BeginBusyCursor();
    busy_ = true;
  }

 private:
  IPassView& view_;
  bool busy_ = false;
};

void SetLine(IPassView& view, TStatusLine line, const std::string& text, TColor color) {
  view.SetStatusText(line, text);
  view.SetStatusColor(line, color);
}

// What kind of installation this is; true for a server workstation.
bool CheckInstallation(IPassView& view) {
  const std::string installDir = GetInstallDir(pv8);
  const bool installed = !installDir.empty() && platform::Files().DirectoryExists(installDir);
  const bool server = IsDatabaseServerInstalled() && installed;
  if (!installed) {
    SetLine(view, TStatusLine::InstallType, kNotInstalled, clRed);
    view.CollapseDatabaseArea();
  } else if (server) {
    // The label keeps the colour it has; a window collapsed by an earlier pass opens up again
    // so that the database area can be seen.
    view.SetStatusText(TStatusLine::InstallType, kServerWorkstation);
    view.RestoreDatabaseArea();
  } else {
    view.SetStatusText(TStatusLine::InstallType, kClientWorkstation);
    view.CollapseDatabaseArea();
  }
  return server;
}

void CheckDatabaseService(IPassView& view) {
  if (IsDatabaseServiceRunning())
    SetLine(view, TStatusLine::ServiceStatus, kRunning, clGreen);
  else
    SetLine(view, TStatusLine::ServiceStatus, kStopped, clRed);
}

void CheckTcpIp(IPassView& view) {
  if (!IsTcpIpBound()) {
    SetLine(view, TStatusLine::TcpIp, kTcpIpUnbound, clBlue);
    return;
  }
  if (!IsTcpIpWorking()) {
    SetLine(view, TStatusLine::TcpIp, kTcpIpBroken, clRed);
    return;
  }
  std::string blocked;
  if (CheckPortFiltering(blocked)) {
    SetLine(view, TStatusLine::TcpIp, kTcpIpEnabled, clGreen);
    return;
  }
  SetLine(view, TStatusLine::TcpIp, FormatPortsBlocked(blocked), clRed);
  view.SetControlVisible(TPassControl::RemoveFiltering, true);
}

// The Windows Firewall line: the exceptions are looked at before the on/off state.
void CheckWindowsFirewall(IPassView& view) {
  if (GetWindowsKind() < wkWinXP) {
    SetLine(view, TStatusLine::WinFirewall, kNoOsFirewall + GetWindowsVersionText(), clGreen);
  } else if (!AreFirewallExceptionsDefined()) {
    SetLine(view, TStatusLine::WinFirewall, kExceptionsMissing, clRed);
    view.SetControlVisible(TPassControl::OpenPorts, true);
  } else if (GetFirewallState() != fsDisabled) {
    SetLine(view, TStatusLine::WinFirewall, kExceptionsDefined, clGreen);
  } else {
    SetLine(view, TStatusLine::WinFirewall, kFirewallDisabled, clGreen);
  }
}

// Firewalls of other makers.
void CheckOtherFirewalls(IPassView& view) {
  std::string name;
  DetectThirdPartyFirewall(name);
  if (!name.empty())
    SetLine(view, TStatusLine::OtherFirewall, kCheckConfigurationFor + name + ".", clBlue);
  else
    SetLine(view, TStatusLine::OtherFirewall, kNotDetected, clGreen);
}

}  // namespace

std::string FormatPortsBlocked(const std::string& blocked) {
  std::string text = kPortsBlocked;
  text.replace(text.find("%s"), 2, blocked);
  return text;
}

void ClearResults(IPassView& view) {
  for (int i = 0; i < kStatusLineCount; ++i) view.SetStatusText(static_cast<TStatusLine>(i), "");
  view.SetControlVisible(TPassControl::RemoveFiltering, false);
  view.SetControlVisible(TPassControl::OpenPorts, false);
  view.SetControlVisible(TPassControl::Instructions, false);
  view.SetControlVisible(TPassControl::LookupErrorMessages, true);
  view.SetControlVisible(TPassControl::DBInfoPanel, false);
  view.Pump();
}

void RunVerificationPass(IPassView& view, TPassResults& results) {
  CursorGuard cursor(view);
  results.FLastLogPath.clear();
  results.FCompanyDataName.clear();
  cursor.Busy();
  ClearResults(view);

  if (!IsUserAdmin()) view.Boxes().Show(mtWarning, kNotAdmin, TMsgButtons::OK);

  const bool server = CheckInstallation(view);
  view.SetControlVisible(TPassControl::ServiceStatusCaption, server);
  view.SetControlVisible(TPassControl::ServiceStatusInfo, server);
  view.SetControlVisible(TPassControl::DBInfoPanel, server);
  view.Pump();

  if (server) CheckDatabaseService(view);
  view.Pump();

  CheckTcpIp(view);
  view.Pump();

  CheckWindowsFirewall(view);
  view.Pump();

  CheckOtherFirewalls(view);
  view.Pump();
}

}  // namespace rudoz
