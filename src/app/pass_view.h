#pragma once
// What the verification pass writes to: the status lines and controls of the main window. The
// window implements it on its widgets, the console report on a model of them.
#include <string>

#include "app/message_boxes.h"
#include "platform/colors.h"

namespace rudoz {

// The eight status lines, top to bottom.
enum class TStatusLine {
  InstallType,      // lblv4InstaltypeInfo
  ServiceStatus,    // lblRUDOZServiceStatusInfo
  TcpIp,            // lblTCPIPInfo
  WinFirewall,      // lblWinFireWallInfo
  OtherFirewall,    // lblOtherFirewallInfo
  FileName,         // lblFileNameInfo
  LastStartUpDate,  // lblLastStartUpDateInfo
  StartupStatus,    // lblStartupStatusInfo
};
inline constexpr int kStatusLineCount = 8;

// The controls the pass shows and hides.
enum class TPassControl {
  ServiceStatusCaption,  // lblRUDOZServiceStatus
  ServiceStatusInfo,     // lblRUDOZServiceStatusInfo
  RemoveFiltering,       // btnRemoveFiltering
  OpenPorts,             // btnOpenPorts
  DBInfoPanel,           // pnlDBInfo
  ViewDatabaseLog,       // btnViewDatabaseLog
  Instructions,          // btnInstructions
  LookupErrorMessages,   // btnLookupErrorMessages
};
inline constexpr int kPassControlCount = 8;

class IPassView {
 public:
  virtual ~IPassView() = default;
  virtual void SetStatusText(TStatusLine line, const std::string& text) = 0;
  virtual void SetStatusColor(TStatusLine line, TColor color) = 0;
  virtual void SetControlVisible(TPassControl control, bool visible) = 0;
  virtual bool IsControlVisible(TPassControl control) const = 0;
  // Client height = bottom of lblOtherFirewall + height of btnClose + 12.
  virtual void CollapseDatabaseArea() = 0;
  // Back to the designed client height (426), for a pass that finds a server workstation
  // after an earlier one collapsed the window.
  virtual void RestoreDatabaseArea() = 0;
  // Lets the window process its pending messages.
  virtual void Pump() = 0;
  // Shows the busy cursor for the whole screen; RestoreCursor puts the remembered one back.
  virtual void BeginBusyCursor() = 0;
  virtual void RestoreCursor() = 0;
  virtual IMessageBoxes& Boxes() = 0;
};

}  // namespace rudoz
