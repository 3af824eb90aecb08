// The console report as a person runs it: the real program, RUDOZ_WORKSTATION naming the
// machine, the exit status as documented.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/workstation_builder.h"

namespace rudoz {
namespace {

// Holds everything the program printed, with stderr folded into stdout, and its exit code; the
// code is -1 when popen failed or the process did not exit normally.
struct ReportRun {
  std::string out;
  int status;
};

// An empty name runs the program with RUDOZ_WORKSTATION removed through env -u, so it falls back
// to its default machine; any other name is single-quoted into the environment.
ReportRun RunReport(const std::string& workstation) {
  std::string cmd = workstation.empty() ? "env -u RUDOZ_WORKSTATION " : "RUDOZ_WORKSTATION='" + workstation + "' ";
  cmd += std::string(RUDOZ_REPORT_BINARY) + " 2>&1";
  ReportRun r{{}, -1};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int st = ::pclose(p);
  // A child ended by a signal gives -1, which matches none of the expected statuses.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Status 2 is expected both for a folder that does not exist and for one whose registry file fails
// to parse.
TEST(ReportProgram, UnreadableWorkstationsAreStartUpErrors) {
  ReportRun missing = RunReport("/nonexistent/machine");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "Error: Workstation folder /nonexistent/machine does not exist\n");

  testing::WorkstationBuilder b;
  b.Write();
  testing::WriteHostFile(b.folder() + "/registry.reg",
                         "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:12z\n");
  ReportRun broken = RunReport(b.folder());
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.out,
            "Error: " + b.folder() + "/registry.reg, line 4: bad dword (expected 1 to 8 hexadecimal digits)\n");
}

TEST(ReportProgram, DiagnosesTheBundledServerWorkstationByDefault) {
  // An empty name unsets the variable, so this runs the default workstation.
  ReportRun r = RunReport("");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("3-rd Party Firewall Status: Not detected. [green]\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace rudoz
