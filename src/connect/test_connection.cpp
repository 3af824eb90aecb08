/*
 * Checks the dialog's two names, builds the server name for the company on the given computer,
 * connects, and turns the outcome into the text the dialog shows. DialogComputerName gives the
 * name the dialog fills in.
 */
#include "connect/test_connection.h"

#include "connect/connect_texts.h"
#include "connect/ndb_sql_connection.h"
#include "dblog/company_names.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace rudoz::connect {
namespace {

// Generation passed to DatabaseServerName, so every test connection uses this generation's prefix.
constexpr int kGeneration = 5;
constexpr std::size_t kComputerNameBuffer = 17;

// Replaces the first "%s" of the not-connected text with the error.
std::string NotConnected(const std::string& error) {
  std::string text = texts::kNotConnected;
  return text.replace(text.find("%s"), 2, error);
}

}  // namespace

std::string DialogComputerName() {
  std::string name;
  // A failed query, or a name of 17 characters or more, gives empty; a 16-character name passes.
  if (!platform::System().GetComputerName(name) || name.size() >= kComputerNameBuffer) return {};
  return name;
}

TTestConnectAnswer TestConnect(TNDBSQLConnection& connection, std::string_view companyData,
                               std::string_view computerName, int timeOut, bool memoryLink) {
  const std::string company(platform::Trim(companyData));
  if (company.empty()) return {false, texts::kEnterCompanyData};
  const std::string computer(platform::Trim(computerName));
  if (computer.empty()) return {false, texts::kEnterComputerName};
  // The database is set before the try, so the server name stays on the connection even when
  // setting the time-out or connecting throws.
  connection.SetDatabase(DatabaseServerName(company, false, computer, kGeneration));
  std::string raised;
  try {
    connection.SetTimeOut(timeOut);
    connection.MemoryLink = memoryLink;
    connection.SetConnected(true);
  } catch (const std::exception& e) {
    raised = e.what();
  }
  // Success is judged by Connected rather than by the absence of an exception. A throw is reported
  // only through its text, and only when the connection left no error text of its own.
  if (connection.Connected()) return {true, texts::kConnected};
  // An error that left no text on the connection still names itself.
  return {false, NotConnected(connection.LastErrorText.empty() ? raised : connection.LastErrorText)};
}

}  // namespace rudoz::connect
