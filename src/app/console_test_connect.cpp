// The console's test connection: what the test-connect dialog would answer, without a window.
#include <exception>
#include <memory>
#include <sstream>

#include "app/console_report.h"
#include "app/startup_check.h"
#include "app/verification_pass.h"
#include "connect/ndb_sql_connection.h"
#include "connect/test_connection.h"

namespace rudoz {
namespace {

// What the dialog's edits can hold.
constexpr std::size_t kTestConnectCompanyLength = 20;
constexpr std::size_t kTestConnectComputerLength = 40;

}  // namespace

int RunConsoleTestConnect(std::ostream& out, const TConsoleTestConnect& options) {
  TConsoleReport report(out);
  if (!ProgramIsInInstallationDirectory()) {
    report.Show(mtInformation, kNotInInstallationDirectory, TMsgButtons::OK);
    return 2;
  }
  // The pass only finds the name the dialog would be given; the window shows nothing of it here.
  std::ostringstream silent;
  TConsoleReport pass(silent);
  TPassResults results;
  try {
    RunVerificationPass(pass, results);
  } catch (const std::exception&) {
    // The window's button works after a pass that an error ended, with what it found so far.
  }
  std::string company = options.company.value_or(results.FCompanyDataName);
  if (company.size() > kTestConnectCompanyLength) company.resize(kTestConnectCompanyLength);
  std::string computer = options.computer.value_or(connect::DialogComputerName());
  if (computer.size() > kTestConnectComputerLength) computer.resize(kTestConnectComputerLength);
  const std::unique_ptr<connect::TNDBSQLConnection> connection = connect::CreateProductConnection();
  const connect::TTestConnectAnswer answer =
      connect::TestConnect(*connection, company, computer, options.timeOut, options.memoryLink);
  report.Show(answer.Connected ? mtInformation : mtError, answer.Text, TMsgButtons::OK);
  return answer.Connected ? 0 : 1;
}

}  // namespace rudoz
