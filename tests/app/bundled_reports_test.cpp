// Every bundled workstation, diagnosed by the report program as a person would, against the
// report we expect of it (tests/app/bundled_reports/<workstation>.txt, its last line the exit
// status). A new workstation needs its expected report.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/workstation_builder.h"

namespace rudoz {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> BundledWorkstations() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(RUDOZ_EXAMPLES_DIR))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string RunReport(const std::string& folder) {
  const std::string cmd = "RUDOZ_WORKSTATION='" + folder + "' " + RUDOZ_REPORT_BINARY + " 2>&1";
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int st = ::pclose(p);
  return out + "exit status " + std::to_string(WIFEXITED(st) ? WEXITSTATUS(st) : -1) + "\n";
}

class BundledReport : public ::testing::TestWithParam<std::string> {};

TEST_P(BundledReport, MatchesTheExpectedReport) {
  const std::string expectedPath = std::string(RUDOZ_EXPECTED_DIR) + "/" + GetParam() + ".txt";
  ASSERT_TRUE(fs::exists(expectedPath)) << "no expected report for " << GetParam();
  // The report reads the workstation only; run it on the bundled folder itself.
  EXPECT_EQ(RunReport(std::string(RUDOZ_EXAMPLES_DIR) + "/" + GetParam()), testing::ReadHostFile(expectedPath));
}

INSTANTIATE_TEST_SUITE_P(Examples, BundledReport, ::testing::ValuesIn(BundledWorkstations()), [](const auto& param) {
  std::string n = param.param;
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
});

TEST(BundledReports, EveryExpectedReportHasItsWorkstation) {
  for (const auto& e : fs::directory_iterator(RUDOZ_EXPECTED_DIR))
    EXPECT_TRUE(fs::is_directory(std::string(RUDOZ_EXAMPLES_DIR) + "/" + e.path().stem().string())) << e.path();
}

}  // namespace
}  // namespace rudoz
