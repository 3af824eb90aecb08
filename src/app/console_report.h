#pragma once
// The verification pass without a window: a model of the main window's status lines and
// controls that prints what the window would show.
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/pass_view.h"

namespace rudoz {

class TConsoleReport final : public IPassView, public IMessageBoxes {
 public:
  explicit TConsoleReport(std::ostream& out);

  // IPassView
  void SetStatusText(TStatusLine line, const std::string& text) override;
  void SetStatusColor(TStatusLine line, TColor color) override;
  void SetControlVisible(TPassControl control, bool visible) override;
  bool IsControlVisible(TPassControl control) const override;
  // The report has no height: the collapsed area's lines and buttons are hidden already.
  void CollapseDatabaseArea() override {}
  void RestoreDatabaseArea() override {}
  void Pump() override {}
  void BeginBusyCursor() override {}
  void RestoreCursor() override {}
  IMessageBoxes& Boxes() override { return *this; }

  // IMessageBoxes: printed at once as "<Kind>: <text>"; questions are answered Yes.
  TModalResult Show(TMsgDlgType kind, const std::string& text, TMsgButtons buttons) override;

  // Prints the status lines and buttons a person would see now.
  void PrintWindow();
  // Prints "Error: <message>".
  void PrintError(const std::string& message);
  bool AnyRedLine() const;

 private:
  struct Line {
    std::string text;
    TColor color = clWindowText;
  };
  bool LineShown(TStatusLine line) const;
  void Emit(const std::string& ansi);

  std::ostream& out_;
  std::array<Line, kStatusLineCount> lines_{};
  std::array<bool, kPassControlCount> visible_{};
};

// Runs the console report on the installed platform and returns its exit status: 0 when no
// status line is red, 1 when one is, 2 when the pass was ended by an error.
int RunConsoleReport(std::ostream& out);

// The test connection of "&Test Connect..." without a window: what the dialog's fields hold when
// its OK is pressed. Unset names are what the dialog fills in (the company data name the pass
// finds, the local computer's name).
struct TConsoleTestConnect {
  std::optional<std::string> company;
  std::optional<std::string> computer;
  int timeOut = 5;
  bool memoryLink = false;
};
// Reads the options after --test-connect; false with the reason for a wrong or missing one.
bool ParseTestConnectOptions(const std::vector<std::string>& args, TConsoleTestConnect& out, std::string& error);
// Runs the pass silently, then the test connection; prints only the box the dialog shows and
// returns 0 for the success box, 1 for any error box.
int RunConsoleTestConnect(std::ostream& out, const TConsoleTestConnect& options);

}  // namespace rudoz
