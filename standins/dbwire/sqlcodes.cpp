/*
 * Maps SQL codes to a SQLSTATE and a message template, and expands that template. LookUpSqlCode
 * searches the table linearly. For codes not listed, it makes up a generic entry whose state and
 * text depend only on the sign of the code. SqlCodeMessage takes the entry and replaces %1 and %2
 * with its two arguments.
 */
#include "dbwire/sqlcodes.h"

#include <algorithm>
#include <iterator>

namespace rudoz::dbwire {
namespace {

// The search stops at the first entry with a matching code. Templates mark the message arguments
// with %1 and %2.
constexpr SqlCodeInfo kTable[] = {
    {0, "00000", ""},
    {100, "02000", "Row not found"},
    {101, "01004", "Value truncated"},
    {105, "01W05", "Procedure has completed"},
    {122, "01W22", "Option setting is unchanged"},
    {-75, "08W05", "Request to start/stop database denied"},
    {-77, "08W10", "Database name not unique"},
    {-80, "08W02", "Unable to start database server"},
    {-82, "08W07", "Unable to start specified database: %1"},
    {-83, "08W09", "Specified database not found"},
    {-95, "08W11", "Parse error: %1"},
    {-96, "08W12", "Database server already running"},
    {-100, "08W01", "Database server not found"},
    {-101, "08003", "Not connected to a database"},
    {-102, "08W03", "Database server connection limit exceeded"},
    {-103, "28000", "Invalid user ID or password"},
    {-110, "52010", "Item '%1' already exists"},
    {-130, "07W02", "Invalid statement"},
    {-131, "42W04", "Syntax error near '%1'"},
    {-134, "0AQ57", "Feature not supported"},
    {-141, "42W33", "Table '%1' not found"},
    {-143, "52003", "Column '%1' not found"},
    {-157, "53018", "Cannot convert %1 to a %2"},
    {-170, "24W01", "Cursor has not been declared"},
    {-172, "24502", "Cursor already open"},
    {-180, "24501", "Cursor not open"},
    {-193, "23W01", "Primary key for table '%1' is not unique"},
    {-194, "23503", "No primary key value for foreign key '%1' in table '%2'"},
    {-195, "23502", "Column '%1' in table '%2' cannot be NULL"},
    {-196, "23505", "Index '%1' for table '%2' would not be unique"},
    {-200, "42W16", "Invalid option '%1' -- no PUBLIC setting exists"},
    {-201, "42W17", "Invalid setting for option '%1'"},
    {-210, "42W18", "User '%1' has the row in '%2' locked"},
    {-260, "42W14", "Variable '%1' not found"},
    {-265, "42W17", "Procedure '%1' not found"},
    {-299, "57014", "Statement interrupted by user"},
    {-300, "HY000", "Run time SQL error -- %1"},
    {-308, "08W13", "Connection was terminated"},
    {-816, "08W37", "Specified database file already in use"},
    {-852, "07W08", "The statement does not return a result set"},
    {-1004, "08W56", "Specified file is not a valid database: %1"},
    {-1018, "09W09", "Cursor is not updatable"},
};

}  // namespace

SqlCodeInfo LookUpSqlCode(std::int32_t code) {
  const auto* it =
      std::find_if(std::begin(kTable), std::end(kTable), [code](const SqlCodeInfo& e) { return e.code == code; });
  if (it != std::end(kTable)) return *it;
  // Example: -5 gives {-5, "HY000", "Error %1"}, and 7 gives {7, "01000", "Warning %1"}.
  return {code, code < 0 ? "HY000" : "01000", code < 0 ? "Error %1" : "Warning %1"};
}

std::string SqlCodeMessage(std::int32_t code, std::string_view p1, std::string_view p2) {
  const SqlCodeInfo info = LookUpSqlCode(code);
  const std::string_view text = info.text;
  std::string number;
  // For generic entries the code itself becomes %1, replacing any p1 given, so SqlCodeMessage(-5)
  // gives "Error -5". number is declared outside this block because p1 keeps viewing it during the
  // loop.
  if (text == "Error %1" || text == "Warning %1") {
    number = std::to_string(code);
    p1 = number;
  }
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only %1 and %2 are substituted; a '%' followed by anything else, or at the end, is copied as
    // it is. Example: -141 with p1 "T" gives "Table 'T' not found".
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
      out.append(text[i + 1] == '1' ? p1 : p2);
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  // Code 0 has empty text and so yields an empty message.
  return out;
}

}  // namespace rudoz::dbwire
