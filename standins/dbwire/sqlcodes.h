#pragma once
// The one table of SQLCODEs, SQLSTATEs and message texts that the client library and the engine
// report. Texts carry %1 and %2 for the object an error names.
#include <cstdint>
#include <string>
#include <string_view>

namespace rudoz::dbwire {

struct SqlCodeInfo {
  std::int32_t code;
  const char* state;  // five characters
  const char* text;   // with %1 / %2 placeholders
};

// Codes used by name in the library and the engine (those the native layer tests are in the
// binary-interface header as well).
enum SqlCode : std::int32_t {
  kOk = 0,
  kNotFound = 100,
  kTruncated = 101,
  kProcedureComplete = 105,
  kOptionUnchanged = 122,
  kStartStopDenied = -75,
  kDatabaseNotFound = -77,
  kUnableToStartEngine = -80,
  kUnableToStartDatabase = -82,
  kSpecifiedDatabaseNotFound = -83,
  kParseError = -95,
  kEngineAlreadyRunning = -96,
  kEngineNotFound = -100,
  kNotConnected = -101,
  kConnectionLimit = -102,
  kInvalidLogon = -103,
  kItemExists = -110,
  kInvalidStatement = -130,
  kSyntaxError = -131,
  kNotImplemented = -134,
  kTableNotFound = -141,
  kColumnNotFound = -143,
  kConversionError = -157,
  kCursorNotDeclared = -170,
  kCursorAlreadyOpen = -172,
  kCursorNotOpen = -180,
  kPrimaryKeyNotUnique = -193,
  kForeignKeyMissing = -194,
  kColumnNotNull = -195,
  kIndexNotUnique = -196,
  kInvalidOption = -200,
  kInvalidOptionSetting = -201,
  kRowLocked = -210,
  kVariableNotFound = -260,
  kProcedureNotFound = -265,
  kInterrupted = -299,
  kCommunicationsError = -308,
  kGeneralError = -300,
  kNoResultSet = -852,
  kDatabaseAlreadyStarted = -816,
  kDatabaseFileInvalid = -1004,
  kCursorNotUpdatable = -1018,
};

// The entry of a code; unknown codes get a generic entry that names the number.
SqlCodeInfo LookUpSqlCode(std::int32_t code);

// The message of a code with %1 and %2 replaced ("Table 'x' not found").
std::string SqlCodeMessage(std::int32_t code, std::string_view p1 = {}, std::string_view p2 = {});

}  // namespace rudoz::dbwire
