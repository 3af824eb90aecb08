#pragma once
// The one description of what the verification pass fills in the main window: each status
// line's caption label and value label (names, captions, places), and the buttons the pass
// shows and hides. The window builds these controls from it; the console report prints its
// lines and buttons from it. Nothing here needs the window system.
#include <array>
#include <cstddef>
#include <optional>

#include "app/pass_view.h"

namespace rudoz {

// The main window's designed client area.
inline constexpr int kMainClientWidth = 534;
inline constexpr int kMainClientHeight = 426;

// A control's place within its parent; a width of 0 means the label sizes itself to its text.
struct TControlPlace {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct TStatusLineLayout {
  TStatusLine line;
  const char* captionName;
  const char* caption;
  bool captionBold;
  TControlPlace captionPlace;
  const char* valueName;
  TControlPlace valuePlace;  // a fixed size wraps words within it
  bool inDatabaseArea;       // a child of pnlDBInfo
  // The control whose visibility also decides whether a person sees the line.
  std::optional<TPassControl> shownWith;
};

inline constexpr std::array<TStatusLineLayout, kStatusLineCount> kStatusLineLayouts{{
    {TStatusLine::InstallType,
     "lblv4Instaltype",
     "RUDOZ install type:",
     true,
     {8, 58},
     "lblv4InstaltypeInfo",
     {176, 58},
     false,
     std::nullopt},
    {TStatusLine::ServiceStatus,
     "lblRUDOZServiceStatus",
     "RUDOZ DB Service Status:",
     true,
     {8, 82},
     "lblRUDOZServiceStatusInfo",
     {176, 82},
     false,
     TPassControl::ServiceStatusInfo},
    {TStatusLine::TcpIp,
     "lblTCPIP",
     "TCP/IP Protocol:",
     true,
     {8, 106},
     "lblTCPIPInfo",
     {176, 106},
     false,
     std::nullopt},
    {TStatusLine::WinFirewall,
     "lblWinFireWall",
     "Windows Firewall Status:",
     true,
     {8, 130},
     "lblWinFireWallInfo",
     {176, 130, 250, 69},
     false,
     std::nullopt},
    {TStatusLine::OtherFirewall,
     "lblOtherFirewall",
     "3-rd Party Firewall Status:",
     true,
     {8, 205},
     "lblOtherFirewallInfo",
     {176, 205},
     false,
     std::nullopt},
    {TStatusLine::FileName,
     "lblFileName",
     "File Name:",
     false,
     {24, 32},
     "lblFileNameInfo",
     {24, 48, 497, 33},
     true,
     TPassControl::DBInfoPanel},
    {TStatusLine::LastStartUpDate,
     "lblLastStartUpDate",
     "Last Started:",
     false,
     {24, 86},
     "lblLastStartUpDateInfo",
     {104, 86},
     true,
     TPassControl::DBInfoPanel},
    {TStatusLine::StartupStatus,
     "lblStartupStatus",
     "Startup Status:",
     false,
     {24, 104},
     "lblStartupStatusInfo",
     {104, 104},
     true,
     TPassControl::DBInfoPanel},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < kStatusLineLayouts.size(); ++i)
        if (static_cast<std::size_t>(kStatusLineLayouts[i].line) != i) return false;
      return true;
    }(),
    "the status lines are listed in their enumeration's order");

constexpr const TStatusLineLayout& StatusLineLayout(TStatusLine line) {
  return kStatusLineLayouts[static_cast<std::size_t>(line)];
}

// The buttons the pass shows and hides, in tab order.
struct TPassButtonLayout {
  TPassControl control;
  const char* name;
  const char* caption;  // with its accelerator '&'
  TControlPlace place;
  bool inDatabaseArea;
};

inline constexpr std::array<TPassButtonLayout, 5> kPassButtonLayouts{{
    {TPassControl::RemoveFiltering, "btnRemoveFiltering", "Remove &Filtering", {432, 98, 99, 25}, false},
    {TPassControl::OpenPorts, "btnOpenPorts", "&Add applications to exception list", {432, 124, 99, 48}, false},
    {TPassControl::ViewDatabaseLog, "btnViewDatabaseLog", "&View Complete Database Log...", {24, 128, 201, 25}, true},
    {TPassControl::Instructions, "btnInstructions", "&Display Fix Instructions...", {232, 128, 201, 25}, true},
    {TPassControl::LookupErrorMessages,
     "btnLookupErrorMessages",
     "&Look Up Error Messages...",
     {232, 128, 201, 25},
     true},
}};

constexpr const TPassButtonLayout& PassButtonLayout(TPassControl control) {
  for (const TPassButtonLayout& b : kPassButtonLayouts)
    if (b.control == control) return b;
  return kPassButtonLayouts[0];  // not reached for a button the table lists
}

}  // namespace rudoz
