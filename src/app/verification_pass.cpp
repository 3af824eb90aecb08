#include "app/verification_pass.h"

#include "probes/os_info.h"
#include "probes/third_party_firewall.h"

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

// Step 9: the Windows Firewall line.
void CheckWindowsFirewall(IPassView& view) {
  if (GetWindowsKind() < wkWinXP) {
    SetLine(view, TStatusLine::WinFirewall, kNoOsFirewall + GetWindowsVersionText(), clGreen);
  }
}

// Step 10: firewalls of other makers.
void CheckOtherFirewalls(IPassView& view) {
  std::string name;
  DetectThirdPartyFirewall(name);
  if (!name.empty())
    SetLine(view, TStatusLine::OtherFirewall, kCheckConfigurationFor + name + ".", clBlue);
  else
    SetLine(view, TStatusLine::OtherFirewall, kNotDetected, clGreen);
}

}  // namespace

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

  CheckWindowsFirewall(view);
  view.Pump();

  CheckOtherFirewalls(view);
  view.Pump();
}

}  // namespace rudoz
