// The console report's test connection on fresh copies of the bundled workstations: the real
// program, the real client library and the engine the machine's database service runs. Each copy
// gets loopback addresses of its own, so that copies run side by side.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/workstation_builder.h"

namespace rudoz {
namespace {

namespace fs = std::filesystem;

// Holds stdout only, because stderr is sent to /dev/null; status is -1 if the program could not be
// started or did not exit normally.
struct ProgramRun {
  std::string out;
  int status;
};

// The options are appended unquoted so a case can supply its own shell quoting, such as '  ' for a
// blank company.
ProgramRun RunTestConnect(const std::string& workstation, const std::string& options) {
  const std::string cmd =
      "RUDOZ_WORKSTATION='" + workstation + "' " + RUDOZ_REPORT_BINARY + " --test-connect " + options + " 2>/dev/null";
  ProgramRun r{{}, -1};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// A copy of a bundled workstation of the build whose [Hosts] addresses are this test's own.
class FreshCopy {
 public:
  explicit FreshCopy(const std::string& name) {
    static std::atomic<int> counter{0};
    folder_ = (fs::temp_directory_path() / ("rudoz-tc-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                  .string();
    fs::copy(std::string(RUDOZ_BUNDLED_DIR) + "/" + name, folder_, fs::copy_options::recursive);
    const std::string ini = folder_ + "/workstation.ini";
    std::ifstream in(ini);
    std::stringstream text;
    text << in.rdbuf();
    std::ostringstream prefix;
    prefix << "127." << (1 + ::getpid() % 250) << "." << (1 + counter % 250) << ".";
    const std::string rewritten = std::regex_replace(text.str(), std::regex("127\\.0\\.0\\."), prefix.str());
    // The temporary stream truncates the ini and closes at the end of this statement, so the
    // rewritten text is on disk before the program reads it.
    std::ofstream(ini, std::ios::trunc) << rewritten;
  }
  // Uses the error_code overload so a failed removal does not throw from the destructor.
  ~FreshCopy() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

// Each case runs on its own fresh copy and compares the exact output and status. Status 0 goes
// with success, and 1 goes with a failed connection or a blank company or computer. The
// silent-host case uses --timeout 5, the smallest value the next test does not reject. A
// workstation with broken sockets still connects when --memory-link is given.
TEST(TestConnectProgram, EveryBundledAnswer) {
  const std::string notFound =
      "Error: Could not connect to database. Error: Error -100: Database server not found (08W01).\n";
  struct Case {
    const char* workstation;
    const char* options;
    std::string out;
    int status;
  } cases[] = {
      {"server", "", "Information: Connection to database established sucessfully!\n", 0},
      {"server", "--company Outlet", notFound, 1},
      {"server", "--company '  '", "Error: Please enter Company data name\n", 1},
      {"server", "--computer ''", "Error: Please enter computer name\n", 1},
      {"connect-service-stopped", "", notFound, 1},
      {"connect-wrong-company", "", notFound, 1},
      {"connect-login-refused", "",
       "Error: Could not connect to database. Error: Error -103: Invalid user ID or password (28000).\n", 1},
      {"connect-silent-host", "--timeout 5", notFound, 1},
      {"connect-library-missing", "",
       "Error: Could not connect to database. Error: Could not load the Database Interface library "
       "(,The specified module could not be found).\n",
       1},
      {"server-sockets-broken", "", notFound, 1},
      {"server-sockets-broken", "--memory-link", "Information: Connection to database established sucessfully!\n", 0},
  };
  for (const auto& c : cases) {
    // Adds the workstation and options to any failure message, since all cases share one test.
    SCOPED_TRACE(std::string(c.workstation) + " " + c.options);
    // A new copy per case means one case's engine or addresses cannot affect the next.
    FreshCopy copy(c.workstation);
    const ProgramRun r = RunTestConnect(copy.folder(), c.options);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
  }
}

// Out-of-range timeouts (4 and 301), a non-numeric timeout, an option with no value, an unknown
// option and a missing workstation folder must all exit with 2 and must never print an Information
// line.
TEST(TestConnectProgram, WrongOptionsAndUnreadableWorkstations) {
  struct Case {
    const char* options;
    std::string workstation;
  } cases[] = {
      {"--timeout 4", ""}, {"--timeout 301", ""}, {"--timeout five", ""},
      {"--company", ""},   {"--colour blue", ""}, {"", "/nonexistent/machine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    FreshCopy copy("server");
    // An empty workstation field means "use the fresh copy"; only the last case passes a folder
    // that does not exist.
    const ProgramRun r = RunTestConnect(c.workstation.empty() ? copy.folder() : c.workstation, c.options);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out.find("Information:"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace rudoz
