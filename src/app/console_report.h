#pragma once
// The verification pass without a window: a model of the main window's status lines and
// controls that prints what the window would show.
#include <array>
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

}  // namespace rudoz
