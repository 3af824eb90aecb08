/*
 * Runs the console report in-process against a workstation assembled for each case and checks its
 * printed lines and return value. Each ReportCase gives the registry text, the system ini text,
 * whether the program directory exists, the lines that must appear in order, and the expected
 * status. The test builds the machine with WorkstationBuilder, installs it for the test's scope
 * with ScopedWorkstation, creates TProcessServices, and then calls RunConsoleReport into a string
 * stream. The cases expect 1 when firewall results are printed and 2 when the Windows version
 * cannot be determined or the program directory is absent.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/console_report.h"
#include "app/process_startup.h"
#include "support/machines.h"
#include "support/workstation_builder.h"

namespace rudoz {
namespace {

using testing::AddProgramDirectory;
using testing::ScopedWorkstation;
using testing::SystemIni;
using testing::WorkstationBuilder;

struct ReportCase {
  const char* name;
  std::string reg;
  std::string ini;
  // When false, AddProgramDirectory is skipped and the report stops with the
  // installation-directory message.
  bool withProgram;
  std::vector<std::string> expected;  // lines that must appear, in this order
  int exitStatus;
};

// Lets gtest print a failing case by its name rather than as raw bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, PrintsWhatTheWindowShows) {
  const ReportCase& c = GetParam();
  WorkstationBuilder b;
  b.Reg(c.reg).Ini(c.ini);
  if (c.withProgram) AddProgramDirectory(b);
  // Every case creates this folder, but only the ZoneAlarm case has a registry key that points at
  // it.
  b.Dir("C:\\Program Files\\Zone Labs");
  // The workstation is installed before TProcessServices is created, and both stay alive until the
  // report has run.
  ScopedWorkstation ws(b);
  TProcessServices services;
  std::ostringstream out;
  EXPECT_EQ(RunConsoleReport(out), c.exitStatus);
  const std::string text = out.str();
  // Each expected line is searched for from where the previous one ended, so lines out of order
  // fail. Appending "\n" makes a match end at a line end; for example, "[green]" alone would also
  // match inside a longer line without it.
  std::size_t at = 0;
  for (const std::string& line : c.expected) {
    std::size_t found = text.find(line + "\n", at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nin:\n" << text;
    // The next search starts at the newline that ended this match, so one output line cannot
    // satisfy two expected lines.
    at = found + line.size();
  }
}

// The doubled backslashes are registry-file escaping; the value reads as the folder created for
// each case.
const std::string kZoneAlarm =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zone Labs\\ZoneAlarm]\n\"InstallDirectory\"=\"C:\\\\Program Files\\\\Zone Labs\"\n";

// The lambda names each instantiated test after its case, which must therefore be a valid gtest
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Report,
    ::testing::Values(
        ReportCase{
            "Windows2000",
            "",
            SystemIni(2, 5, 0, 2195, "Service Pack 4"),
            true,
            {"RUDOZ install type: RUDOZ not Installed [red]",
             "Windows Firewall Status: No OS Firewall. OS Version: Windows 2000 5.0 (Build 2195: Service Pack 4) "
             "[green]",
             "3-rd Party Firewall Status: Not detected. [green]"},
            1},
        ReportCase{"ZoneAlarm",
                   kZoneAlarm,
                   SystemIni(2, 4, 0, 1381, ""),
                   true,
                   {"Windows Firewall Status: No OS Firewall. OS Version: Windows NT 4.0 (Build 1381) [green]",
                    "3-rd Party Firewall Status: Please check configuration for Zone Alarm. [blue]"},
                   1},
        ReportCase{"NotAdministrator",
                   "",
                   SystemIni(1, 4, 10, 0x040A07CE, "") + "[User]\nAdministrator=0\n",
                   true,
                   {"Warning: Could not verify security rights for the user.  / Please use administrative account to "
                    "run this tool.",
                    "Windows Firewall Status: No OS Firewall. OS Version: Windows 98 4.10 (Build 1998) [green]",
                    "3-rd Party Firewall Status: Not detected. [green]"},
                   1},
        ReportCase{
            "UnknownWindows", "", SystemIni(1, 5, 0, 0, ""), true, {"Error: Can not determine Windows version."}, 2},
        ReportCase{"NoProgram",
                   "",
                   SystemIni(2, 5, 1, 2600, ""),
                   false,
                   {"Information: This application needs to run from RUDOZ installation directory."},
                   2}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace rudoz
