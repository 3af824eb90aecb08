#include "app/verification_pass.h"

#include <cstdio>

#include "dblog/company_names.h"
#include "dblog/database_config.h"
#include "dblog/server_logs.h"
#include "dblog/short_date.h"
#include "platform/platform.h"
#include "platform/windows_path.h"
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

// The database area: which company database the server serves, when it last started and
// whether that start succeeded.
void CheckDatabaseArea(IPassView& view, TPassResults& results) {
  constexpr int kGeneration = 5;
  TStringList databaseFiles;
  if (!ReadDatabaseConfig(GetDBConfigFilePath(pv8), databaseFiles, kGeneration, false)) {
    ShowConfigLoadError(view, TStatusLine::FileName);
    ShowConfigLoadError(view, TStatusLine::LastStartUpDate);
    ShowConfigLoadError(view, TStatusLine::StartupStatus);
    view.SetControlVisible(TPassControl::ViewDatabaseLog, false);
  } else {
    const std::string databaseFile = PickCompanyDatabase(databaseFiles, false);
    results.FCompanyDataName = CompanyDataNameFromPath(databaseFile);
    SetLine(view, TStatusLine::FileName, databaseFile, clGreen);

    // With no database file there is no directory to search: no log is found.
    const TNewestServerLog newest = FindNewestServerLog(platform::ExtractFileDir(databaseFile));
    if (newest.Date != 0) {
      results.FLastLogPath = newest.Path;
      SetLine(view, TStatusLine::LastStartUpDate, FormatShortDate(newest.Date), clGreen);
      // A log that cannot be read says nothing about the start: it is no success.
      const std::optional<std::string> errorLine = ReadStartupError(results.FLastLogPath);
      if (!errorLine)
        SetLine(view, TStatusLine::StartupStatus, kLogLoadError, clRed);
      else if (!errorLine->empty())
        SetLine(view, TStatusLine::StartupStatus, TranslateStartupError(view, results, *errorLine), clRed);
      else
        SetLine(view, TStatusLine::StartupStatus, kStartedSuccessfully, clGreen);
      // A log found by a later pass can be viewed again after an earlier pass hid the button.
      view.SetControlVisible(TPassControl::ViewDatabaseLog, true);
    } else {
      SetLine(view, TStatusLine::LastStartUpDate, kNeverStarted, clRed);
      view.SetStatusText(TStatusLine::StartupStatus, "");
      view.SetControlVisible(TPassControl::ViewDatabaseLog, false);
    }
  }
  // The two buttons share one place on the panel.
  view.SetControlVisible(TPassControl::LookupErrorMessages, !view.IsControlVisible(TPassControl::Instructions));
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

std::string TranslateStartupError(IPassView& view, TPassResults& results, const std::string& errorLine) {
  results.FStartupError = TTranslatedErrorDefinition{};
  std::string status;
  if (auto index = FindErrorDefinition(errorLine)) {
    results.FStartupError = TranslatedErrors()[static_cast<std::size_t>(*index)];
    status = results.FStartupError.Title;
  } else {
    status = (errorLine.size() > 2 ? errorLine.substr(2) : std::string()) + " - *";
  }
  view.SetControlVisible(TPassControl::Instructions, !results.FStartupError.ErrorText.empty());
  return status;
}

void ShowConfigLoadError(IPassView& view, TStatusLine line) { SetLine(view, line, kConfigLoadError, clRed); }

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

  if (server) {
    CheckDatabaseArea(view, results);
    view.Pump();
  }
}

}  // namespace rudoz
