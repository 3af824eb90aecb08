/*
 * Holds a fixed table of string resources, looked up by number, for four start-up problems of the
 * database server. Each problem has four entries: the log message that identifies it, a title, its
 * likely cause and the numbered steps to repair it. Steps shared by several instructions are
 * macros joined by string-literal concatenation, with CR LF between steps. The macros are
 * undefined after the table so that they do not reach later code. LoadResString is the only way
 * in, and it gives a copy of the entry or an empty string.
 */
#include "dblog/string_resources.h"

#include <map>

namespace rudoz {

namespace {

// Steps that several fix instructions share.
#define RUDOZ_STEP_STOP_SERVICE "1. Stop RUDOZ Database Manager v8 in Control panel > Administrative Tools > Services."
// Each shared step carries its own number, so it can stand only at that place in an instruction.
#define RUDOZ_STEP_END_PROCESSES "2. End all KVDBMgrN10.exe processes in Task Manager > Processes list."
// The third step of both instructions that deal with blocked network access.
#define RUDOZ_STEP_FIREWALL                                                   \
  "3. Verify firewall settings - KVPOSDBService.exe, RUDOZ.exe, "             \
  "KVDBMgrN10.exe, KVDBMgr10.exe, VerEvi.exe and ZuzUrezoDoza.exe should be " \
  "allowed to access Internet."
// CR LF is the Windows line break, and SplitTextLines counts it as a single break.
#define RUDOZ_CRLF "\r\n"

// A function-local static is built on the first call, once even when first calls run at the same
// time, and every later call shares it.
const std::map<int, std::string>& StringTable() {
  static const std::map<int, std::string> table = {
      // Transaction log file lost.
      {65071, "Cannot open transaction log file -- No such file or directory"},
      {65040, "Transaction log file lost."},
      {65041, "It can happen when computer loses power or turned off abnormally during some database operation(s)."},
      {65042, RUDOZ_STEP_STOP_SERVICE RUDOZ_CRLF RUDOZ_STEP_END_PROCESSES RUDOZ_CRLF
       "3. Launch KVDBMgrN10.exe from Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\databaseserver "
       "directory, browse to database file, and put -f in options." RUDOZ_CRLF
       "4. After KVDBMgrN10.exe  closes, go back to Control panel > Administrative Tools > Services and start "
       "RUDOZ Database Manager v8." RUDOZ_CRLF
       "5. Use 'Verify Again' button to see if there are other problems with database startup."},
      // Database file already in use.
      {65043, "Share violation: another process may be using the file"},
      {65044, "Database file already in use"},
      {65045,
       "Database file is already in use: can happen if service can not check the status of database (usually "
       "firewall-related)."},
      {65046, RUDOZ_STEP_STOP_SERVICE RUDOZ_CRLF RUDOZ_STEP_END_PROCESSES RUDOZ_CRLF RUDOZ_STEP_FIREWALL RUDOZ_CRLF
       "4. Go back to Control panel > Administrative Tools > Services and start RUDOZ Database Manager v8." RUDOZ_CRLF
       "5. Use 'Verify Again' button to see if there are other problems with database startup."},
      // TCP/IP link failed to initialize.
      {65047, "Unable to initialize requested communication links"},
      {65048, "TCP/IP link failed to initialize"},
      {65049, "Required TCP/IP ports are in use by another services, or firewall blocked ports."},
      {65050, RUDOZ_STEP_STOP_SERVICE RUDOZ_CRLF RUDOZ_STEP_END_PROCESSES RUDOZ_CRLF RUDOZ_STEP_FIREWALL RUDOZ_CRLF
       "4. If other application uses ports 46210, 46211, 46212 or 46213, go to Documents and Settings\\All "
       "Users\\Application Data\\Norvex\\Ledgerwell Point of Sale 8.0\\ini and change [Data Port] and [Practice "
       "Port] in KVDBX.ini to other values (try to use values in 46000-64000 range)." RUDOZ_CRLF
       "5. Make sure TCP/IP protocol does not filter out new ports - go to Control Panel > Network Connections > "
       "Properies > Internet Protocol (TCP/IP) > Advanced > Options > Optional Settings > TCP/IP filtering > "
       "Properties. " RUDOZ_CRLF
       "6. Go back to Control panel > Administrative Tools > Services and start RUDOZ Database Manager v8." RUDOZ_CRLF
       "7. Use 'Verify Again' button to see if there are other problems with database startup."},
      // Transaction log file damaged.
      {65051, "Cannot open transaction log file -- rudoz.log is not a database"},
      {65052, "Transaction log file damaged."},
      {65053, "It can happen when user or some other process modifies rudoz.log, and it damages its structure."},
      {65054, RUDOZ_STEP_STOP_SERVICE RUDOZ_CRLF RUDOZ_STEP_END_PROCESSES RUDOZ_CRLF
       "3. Delete rudoz.log file in current database directory." RUDOZ_CRLF
       "4. Launch KVDBMgrN10.exe from Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\databaseserver "
       "directory, browse to database file, and put -f in options." RUDOZ_CRLF
       "5. After KVDBMgrN10.exe  closes, go back to Control panel > Administrative Tools > Services and start "
       "RUDOZ Database Manager v8." RUDOZ_CRLF
       "6. Use 'Verify Again' button to see if there are other problems with database startup."},
  };
  // The reference stays valid until the program ends.
  return table;
}

#undef RUDOZ_STEP_STOP_SERVICE
#undef RUDOZ_STEP_END_PROCESSES
#undef RUDOZ_STEP_FIREWALL
#undef RUDOZ_CRLF

}  // namespace

std::string LoadResString(int id) {
  const auto& table = StringTable();
  // find is used rather than operator[] because the table is const and a lookup must not add
  // entries.
  auto it = table.find(id);
  // An unknown id gives an empty string rather than an error, so callers see missing text as
  // empty.
  return it == table.end() ? std::string() : it->second;
}

}  // namespace rudoz
