/*
 * Models the main window's status lines and control visibility in plain arrays, so that the
 * verification pass can run without a window and print what a person would see. The pass writes
 * texts, colours and visibility through the IPassView setters. PrintWindow then keeps only the
 * lines LineShown accepts and the buttons whose controls, and area, are visible. Message boxes are
 * printed at once as one flattened line, and questions are answered Yes. RunConsoleReport runs the
 * pass and turns its outcome into an exit status, and ParseTestConnectOptions reads the
 * command-line options for the test connection.
 */
#include "app/console_report.h"

#include <exception>
#include <memory>
#include <optional>
#include <sstream>

#include "app/main_window_layout.h"
#include "app/startup_check.h"
#include "app/verification_pass.h"
#include "platform/cp1252.h"
#include "platform/text.h"

namespace rudoz {
namespace {

// The test-connect dialog's time-out box's range.
constexpr int kTestConnectMinTimeOut = 5;
constexpr int kTestConnectMaxTimeOut = 300;

}  // namespace

namespace {

// A caption as a person reads it: the accelerator's '&' dropped ("&&" stays one '&').
std::string WithoutAccelerator(const char* caption) {
  std::string out;
  for (const char* c = caption; *c; ++c) {
    // A '&' followed by another character is skipped and that character kept, so "&Close" gives
    // "Close" and "&&" gives "&"; a trailing lone '&' is kept.
    if (*c == '&' && c[1] != '\0') ++c;
    out += *c;
  }
  return out;
}

}  // namespace

TConsoleReport::TConsoleReport(std::ostream& out) : out_(out) {
  // The design-time state of the window.
  visible_.fill(true);
  // Only these two fix buttons start hidden; every other control, the database area included,
  // starts visible.
  visible_[static_cast<int>(TPassControl::RemoveFiltering)] = false;
  visible_[static_cast<int>(TPassControl::OpenPorts)] = false;
}

void TConsoleReport::SetStatusText(TStatusLine line, const std::string& text) {
  lines_[static_cast<int>(line)].text = text;
}

void TConsoleReport::SetStatusColor(TStatusLine line, TColor color) { lines_[static_cast<int>(line)].color = color; }

void TConsoleReport::SetControlVisible(TPassControl control, bool visible) {
  visible_[static_cast<int>(control)] = visible;
}

bool TConsoleReport::IsControlVisible(TPassControl control) const { return visible_[static_cast<int>(control)]; }

// The parameter's bytes are converted from Windows-1252 to UTF-8 as they are written, one item per
// output line.
void TConsoleReport::Emit(const std::string& ansi) { out_ << cp1252::ToUtf8(ansi) << '\n'; }

TModalResult TConsoleReport::Show(TMsgDlgType kind, const std::string& text, TMsgButtons buttons) {
  std::string flat;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR LF pair counts as one break, so "a\r\nb" prints as "a / b" rather than "a /  / b"; a
    // lone CR or LF also becomes " / ".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      flat += " / ";
      ++i;
    } else if (text[i] == '\n' || text[i] == '\r') {
      flat += " / ";
    } else {
      flat += text[i];
    }
  }
  Emit(std::string(MessageBoxTitle(kind)) + ": " + flat);
  // No one is there to answer: a YesNo question counts as Yes, so confirmed actions go ahead, and
  // every other kind returns OK.
  return buttons == TMsgButtons::YesNo ? mrYes : mrOk;
}

bool TConsoleReport::LineShown(TStatusLine line) const {
  if (lines_[static_cast<int>(line)].text.empty()) return false;
  // A line tied to a control in the layout shows only while that control is visible; a line with
  // no such control shows whenever it has text.
  const std::optional<TPassControl> shownWith = StatusLineLayout(line).shownWith;
  return !shownWith || IsControlVisible(*shownWith);
}

void TConsoleReport::PrintWindow() {
  for (int i = 0; i < kStatusLineCount; ++i) {
    auto line = static_cast<TStatusLine>(i);
    if (!LineShown(line)) continue;
    const Line& l = lines_[static_cast<std::size_t>(i)];
    const char* colour = l.color == clGreen  ? "green"
                         : l.color == clRed  ? "red"
                         : l.color == clBlue ? "blue"
                                             : "default";
    Emit(std::string(StatusLineLayout(line).caption) + " " + l.text + " [" + colour + "]");
  }
  // Buttons in the database area also need the area itself to be visible, because in the window a
  // hidden parent hides its children.
  const bool area = IsControlVisible(TPassControl::DBInfoPanel);
  for (const TPassButtonLayout& b : kPassButtonLayouts)
    if (IsControlVisible(b.control) && (!b.inDatabaseArea || area)) Emit("button: " + WithoutAccelerator(b.caption));
}

void TConsoleReport::PrintError(const std::string& message) { Emit("Error: " + message); }

// Only lines a person would see count, so red text on a hidden or empty line does not give exit
// status 1.
bool TConsoleReport::AnyRedLine() const {
  for (int i = 0; i < kStatusLineCount; ++i)
    if (LineShown(static_cast<TStatusLine>(i)) && lines_[static_cast<std::size_t>(i)].color == clRed) return true;
  return false;
}

bool ParseTestConnectOptions(const std::vector<std::string>& args, TConsoleTestConnect& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--memory-link") {
      out.memoryLink = true;
      continue;
    }
    // Each of the remaining options takes the next argument as its value, even when that argument
    // looks like an option.
    if (a != "--company" && a != "--computer" && a != "--timeout") {
      error = "unknown option " + a;
      return false;
    }
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    if (a == "--company") {
      out.company = value;
    } else if (a == "--computer") {
      out.computer = value;
    } else {
      const std::optional<std::int64_t> n = platform::ParseDecimal(value);
      // The value must be decimal and within the dialog's range: "--timeout 4" and "--timeout 5s"
      // are refused, while "--timeout 300" gives 300.
      if (!n || *n < kTestConnectMinTimeOut || *n > kTestConnectMaxTimeOut) {
        error = "--timeout needs a whole number of seconds from 5 to 300, not " + value;
        return false;
      }
      out.timeOut = static_cast<int>(*n);
    }
  }
  return true;
}

int RunConsoleReport(std::ostream& out) {
  TConsoleReport report(out);
  // Outside the installation directory, the same notice the window gives is printed and 2 is
  // returned without running the pass.
  if (!ProgramIsInInstallationDirectory()) {
    report.Show(mtInformation, kNotInInstallationDirectory, TMsgButtons::OK);
    return 2;
  }
  TPassResults results;
  try {
    RunVerificationPass(report, results);
  } catch (const std::exception& e) {
    // The window is printed even after an error, so that the lines set before it appear ahead of
    // the error.
    report.PrintWindow();
    report.PrintError(e.what());
    return 2;
  }
  report.PrintWindow();
  return report.AnyRedLine() ? 1 : 0;
}

}  // namespace rudoz
