#pragma once
// The binary interface between the native database layer and the database client library
// (dblib10.dll and its older relatives): the communication area, the descriptor area and its
// entries, the compatibility area of older libraries, the entry points of both binding tables
// (in binding order, with their argument orders), the callback indexes and shapes, the data type
// codes and the SQLCODEs that callers test.
//
// Both sides compile this one header, so the layouts below are the only layouts. Fields keep the
// order and widths of the 32-bit library; pointer fields take the native width. The offsets for a
// 64-bit build are listed beside each field and checked with static_assert at the bottom.
//
// Calling convention: the Windows library uses the standard calling convention; on this platform
// there is a single C calling convention, so the pointer types carry none. Texts are NUL-terminated
// 8-bit (cp1252) strings. Statement numbers are 16-bit and always passed by address.
//
// Older libraries (interface versions 4 to 6) take the address of the caller's compatibility area
// as an extra second argument of the statement-level calls and of commit, rollback and the option
// calls. Each such entry has two pointer types: `<entry>_fn` (interface version 7 and above) and
// `<entry>_compat_fn` (below 7, with the DbCompatibilityArea* second).
#include <cstddef>
#include <cstdint>

namespace rudoz::dbabi {

// ---------------------------------------------------------------------------------------------
// Communication area (136 bytes; no pointers, so the same on every platform).
// ---------------------------------------------------------------------------------------------
struct SQLCA {
  char sqlcaid[8];          //   0  "SQLCA" NUL-terminated, written by the caller
  std::int32_t sqlcabc;     //   8  size of the area: 136
  std::int32_t sqlcode;     //  12  SQLCODE of the last call: 0 ok, <0 error, >0 warning
  std::int16_t sqlerrml;    //  16  length of sqlerrmc
  char sqlerrmc[70];        //  18  message parameter (for instance the object named in an error)
  char sqlerrp[8];          //  88  reserved
  std::int32_t sqlerrd[6];  //  96  sqlerrd[2] (offset 104) is the count field
  char sqlwarn[8];          // 120  warning flags
  char reserved[2];         // 128
  char sqlstate[6];         // 130  five-character SQLSTATE, NUL-terminated
};

inline constexpr std::int32_t kSqlcaSize = 136;
inline constexpr char kSqlcaId[] = "SQLCA";

// The count field: rows delivered by an array fetch, rows affected by an execute, estimated rows of
// an opened cursor (sign meaningless), and after a describe of kind 9: 0 when the result columns
// are known only once the statement is opened (procedure call), non-zero otherwise.
inline std::int32_t& SqlcaCount(SQLCA& ca) { return ca.sqlerrd[2]; }
inline std::int32_t SqlcaCount(const SQLCA& ca) { return ca.sqlerrd[2]; }

// ---------------------------------------------------------------------------------------------
// Descriptor area: a 16-byte header followed by sqln entries.
// ---------------------------------------------------------------------------------------------
struct SQLNAME {
  std::int16_t length;  // characters in data (names longer than 30 are cut; see describe_names)
  char data[30];
};

struct SQLVAR {          //   64-bit   (32-bit)
  std::int16_t sqltype;  //   0        (0)   data type code; low bit set = nullable
  std::int16_t sqllen;   //   2        (2)   buffer length, see the type codes below
  void* sqldata;         //   8        (4)   data buffer
  std::int16_t* sqlind;  //  16        (8)   indicator, or null
  SQLNAME sqlname;       //  24, 26    (12, 14)
};                       //  56        (44)

struct SQLDA {
  char sqldaid[8];       //  0  "SQLDA   "
  std::int32_t sqldabc;  //  8  size of the whole area in bytes
  std::int16_t sqln;     // 12  entries allocated
  std::int16_t sqld;     // 14  entries in use (set by describe; the caller sets it before a call)
  SQLVAR sqlvar[1];      // 16  sqln entries
};

inline constexpr std::size_t kSqldaHeaderSize = 16;
inline constexpr std::size_t kSqlvarSize = sizeof(SQLVAR);
constexpr std::size_t SqldaSize(std::size_t entries) { return kSqldaHeaderSize + entries * kSqlvarSize; }

// Indicator values. -1 marks a null value; a positive value after a fetch is the full length of
// a value that did not fit the buffer. After a describe of input variables (kind 2) the library
// stores the direction of each variable in its indicator: input-only entries have the in bit, in-out
// entries both bits, output-only entries only the out bit (negative, without the in bit).
inline constexpr std::int16_t kIndicatorNull = -1;
inline constexpr std::int16_t kIndicatorDirectionIn = 0x4000;
inline constexpr std::int16_t kIndicatorDirectionOut = static_cast<std::int16_t>(0x8000);

// ---------------------------------------------------------------------------------------------
// Data type codes (sqltype; the low bit marks a nullable column and stays set when rewritten).
// ---------------------------------------------------------------------------------------------
// Buffer conventions (sqllen is always the size of the buffer in bytes):
//   460 string      NUL-terminated text; at most sqllen - 1 characters are stored
//   448 varchar,
//   524 binary      16-bit length, then the bytes; at most sqllen - 2 bytes are stored
//   452 fixed char  sqllen characters, blank-padded
//   390 timestamp   SQLDATETIME (14 bytes)
//   480 double 8, 482 float 4, 496 int 4, 500 smallint 2, 604 tiny int 1, 608 big int 8,
//   612 unsigned int 4, 616 unsigned small int 2, 620 unsigned big int 8, 624 bit 1
//   484 decimal     (describe only) sqllen = precision | scale << 8
//   384 date, 388 time, 392 timestamp, 456 long varchar, 528 long binary: describe only; fetched
//                   into a 460, 390 or 524 buffer
//   600 variable    input only: sqldata points at the NUL-terminated name of a server variable
//                   whose value is used
enum DbType : std::int16_t {
  DT_DATE = 384,
  DT_TIME = 388,
  DT_TIMESTAMP_STRUCT = 390,
  DT_TIMESTAMP = 392,
  DT_VARCHAR = 448,
  DT_FIXCHAR = 452,
  DT_LONGVARCHAR = 456,
  DT_STRING = 460,
  DT_DOUBLE = 480,
  DT_FLOAT = 482,
  DT_DECIMAL = 484,
  DT_INT = 496,
  DT_SMALLINT = 500,
  DT_BINARY = 524,
  DT_LONGBINARY = 528,
  DT_VARIABLE = 600,
  DT_TINYINT = 604,
  DT_BIGINT = 608,
  DT_UNSINT = 612,
  DT_UNSSMALLINT = 616,
  DT_UNSBIGINT = 620,
  DT_BIT = 624,
};
inline constexpr std::int16_t kTypeNullableBit = 1;
constexpr std::int16_t BaseType(std::int16_t sqltype) { return static_cast<std::int16_t>(sqltype & ~kTypeNullableBit); }

// Decimal precision and scale packed into sqllen.
constexpr std::int16_t DecimalLength(int precision, int scale) {
  return static_cast<std::int16_t>((precision & 0xFF) | ((scale & 0xFF) << 8));
}
constexpr int DecimalPrecision(std::int16_t sqllen) { return sqllen & 0xFF; }
constexpr int DecimalScale(std::int16_t sqllen) { return (sqllen >> 8) & 0xFF; }

// Timestamp structure (type 390), 14 bytes, packed.
#pragma pack(push, 1)
struct SQLDATETIME {
  std::int16_t year;         //  0
  std::uint8_t month;        //  2  0 to 11
  std::uint8_t day_of_week;  //  3  Sunday = 0
  std::int16_t day_of_year;  //  4  from 0
  std::uint8_t day;          //  6  day of the month, from 1
  std::uint8_t hour;         //  7
  std::uint8_t minute;       //  8
  std::uint8_t second;       //  9
  std::int32_t microsecond;  // 10
};
#pragma pack(pop)

// ---------------------------------------------------------------------------------------------
// Compatibility area of interface versions 4 to 6 (22 bytes in the 32-bit library).
// ---------------------------------------------------------------------------------------------
// All zero after the binding's initialisation, except both pointers: for versions 4 and 5 they point
// to a 16-bit word holding 4, for version 6 to a word holding 6; from version 7 they stay null.
struct DbCompatibilityArea {
  std::uint8_t reserved[14];            //  0  (0)
  const std::uint16_t* version_word_1;  // 16  (14)
  const std::uint16_t* version_word_2;  // 24  (18)
};                                      // 32  (22)

// ---------------------------------------------------------------------------------------------
// Numbers passed as arguments
// ---------------------------------------------------------------------------------------------
// Interface versions a library may speak; db_version_check is asked 11 down to 6.
inline constexpr unsigned kInterfaceVersionMin = 4;
inline constexpr unsigned kInterfaceVersionMax = 11;
inline constexpr unsigned kCompatibilityArgumentBelow = 7;  // [A] passed below this version
inline constexpr unsigned kOptionWord32From = 10;           // option word 32-bit from this version

// Callback indexes (db_register_a_callback).
enum DbCallbackIndex : std::int32_t {
  DB_CALLBACK_START = 0,
  DB_CALLBACK_WAIT = 1,
  DB_CALLBACK_FINISH = 2,
  DB_CALLBACK_MESSAGE = 7,
  DB_CALLBACK_CONN_DROPPED = 8,
  DB_CALLBACK_DEBUG_MESSAGE = 9,
};

// Server message types (callback 7).
enum DbMessageType : std::uint16_t {
  MESSAGE_TYPE_INFO = 0,
  MESSAGE_TYPE_WARNING = 1,
  MESSAGE_TYPE_ACTION = 2,
  MESSAGE_TYPE_STATUS = 3,
};

// db_connection_info items.
enum DbConnectionInfoItem : std::int32_t {
  DB_INFO_SERVER_VERSION = 1,  // "10.0.1.3960"
  DB_INFO_ENGINE_NAME = 2,
  DB_INFO_DATABASE_NAME = 3,  // "UTILITY_DB" for the utility database
};

// Describe kinds (dbpp_describe, dbpp_describe_cursor).
enum DbDescribeKind : std::uint32_t {
  DB_DESCRIBE_OUTPUT = 1,    // result columns / output variables
  DB_DESCRIBE_INPUT = 2,     // input variables (directions in the indicators)
  DB_DESCRIBE_PREPARED = 9,  // after a prepare: sqld = result columns, count field set
};

// dbpp_describe_names: the kind argument is always 5 (long names, up to 128 characters);
// the last argument chooses what.
inline constexpr std::uint32_t kDescribeNamesLong = 5;
enum DbDescribeNamesWhat : std::uint32_t {
  DB_NAMES_COLUMNS = 1,
  DB_NAMES_TABLE = 2,
};
inline constexpr int kLongNameMax = 128;

// dbpp_getoption / dbpp_setoption first flag.
inline constexpr std::uint32_t kOptionGet = 0;
inline constexpr std::uint32_t kOptionSet = 1;

// dbpp_execute_imm last argument as the layer passes it.
inline constexpr std::uint32_t kExecuteImmediate = 2;

// Fetch orientations.
enum DbFetchOrientation : std::uint32_t {
  DB_FETCH_ABSOLUTE = 1,
  DB_FETCH_RELATIVE = 2,
};

// Cursor option word (dbpp_declare, dbpp_open). Below interface version 10 only its low 16 bits
// are passed (zero-extended into the 32-bit argument).
enum DbCursorOption : std::uint32_t {
  CUR_READONLY = 0x0002,
  CUR_NO_SCROLL = 0x0004,
  CUR_ISOLATION_GIVEN = 0x0040,  // the isolation level argument of dbpp_open applies
  CUR_FIXED_SCROLL = 0x0080,
  CUR_INSENSITIVE = 0x0400,
  CUR_UNIQUE = 0x0800,
  CUR_FOR_UPDATE = 0x1000,
};

// Isolation level argument of dbpp_open and values of the "isolation_level" option: 0 to 3.

// ---------------------------------------------------------------------------------------------
// SQLCODEs that the layer and its callers test (the library's table holds many more).
// ---------------------------------------------------------------------------------------------
enum DbSqlCode : std::int32_t {
  SQLE_NOERROR = 0,
  SQLE_NOTFOUND = 100,               // row not found
  SQLE_TRUNCATED = 101,              // value truncated / more data follows
  SQLE_CURSOR_NOT_RESULT_SET = 105,  // the statement does not return a result set (warning)
  SQLE_OPTION_IN_SAME = 122,         // treated as success
  SQLE_START_STOP_DATABASE = -75,    // request to start/stop database denied
  SQLE_DATABASE_NOT_FOUND = -77,     // database name not found / not started
  SQLE_UNABLE_TO_START_DATABASE = -82,
  SQLE_FILE_NOT_DB = -83,  // specified database not found
  SQLE_CONNECTION_PARSE_ERROR = -95,
  SQLE_ENGINE_ALREADY_RUNNING = -96,
  SQLE_ENGINE_NOT_RUNNING = -100,  // "Database server not found"
  SQLE_NOT_CONNECTED = -101,
  SQLE_INVALID_LOGON = -103,
  SQLE_NOT_IMPLEMENTED = -134,       // "Feature not supported"
  SQLE_COMMUNICATIONS_ERROR = -308,  // connection terminated
  SQLE_DATABASE_ALREADY_STARTED = -816,
};

// ---------------------------------------------------------------------------------------------
// Callback shapes (the routine is registered as DbCallback and called with these arguments).
// ---------------------------------------------------------------------------------------------
using DbCallback = void (*)();
using db_callback_notify_fn = void (*)(SQLCA* ca);  // start (0), wait (1), finish (2)
using db_callback_message_fn = void (*)(SQLCA* ca, std::uint16_t msg_type, std::int32_t code, std::uint16_t length,
                                        const char* text);                        // 7
using db_callback_dropped_fn = void (*)(SQLCA* ca, const char* connection_name);  // 8
using db_callback_debug_fn = void (*)(SQLCA* ca, const char* text);               // 9

// ---------------------------------------------------------------------------------------------
// Session entry points, in binding order.
// ---------------------------------------------------------------------------------------------
using db_init_fn = std::uint16_t (*)(SQLCA* ca);                               //  1 R  non-zero = ok
using db_version_check_fn = std::uint16_t (*)(std::uint32_t version);          //  2 O  non-zero = supported
using db_fini_fn = std::uint16_t (*)(SQLCA* ca);                               //  3 R
using db_start_engine_fn = std::uint16_t (*)(SQLCA* ca, const char* parms);    //  4 R
using db_start_database_fn = std::uint32_t (*)(SQLCA* ca, const char* parms);  //  5 R
using db_stop_database_fn = std::uint16_t (*)(SQLCA* ca, const char* parms);   //  6 R  not called
using db_register_a_callback_fn = void (*)(SQLCA* ca, std::int32_t index,
                                           DbCallback routine);                    //  7 R  null unregisters
using db_string_connect_fn = std::uint16_t (*)(SQLCA* ca, const char* parms);      //  8 R
using db_stop_engine_fn = std::uint16_t (*)(SQLCA* ca, const char* parms);         //  9 R
using db_string_disconnect_fn = std::uint16_t (*)(SQLCA* ca, const char* parms);   // 10 R  parms null
using sqlerror_message_fn = char* (*)(SQLCA* ca, char* buffer, std::int32_t max);  // 11 R
using db_cancel_request_fn = std::int32_t (*)(SQLCA* ca);                          // 12 R
using db_is_working_fn = std::uint32_t (*)(SQLCA* ca);                             // 13 R  1 = request running
using db_backup_fn = void (*)(SQLCA* ca, std::int32_t op, const char* file, std::int32_t page,
                              SQLDA* descriptor);                 // 14 R  not called
using db_delete_file_fn = void (*)(SQLCA* ca, const char* file);  // 15 R  not called
using db_connection_info_fn = std::uint32_t (*)(SQLCA* ca, std::int32_t item,
                                                SQLDA* descriptor);  // 16 R  1 = text stored
using db_get_property_fn = std::uint32_t (*)(SQLCA* ca, std::int32_t property, char* buffer,
                                             std::int32_t size);  // 17 O  not called
using db_locate_servers_fn = std::uint32_t (*)(SQLCA* ca, DbCallback found,
                                               void* context);               // 18 O  not called
using sql_needs_quotes_fn = std::uint32_t (*)(SQLCA* ca, const char* name);  // 19 R  not called
using db_string_ping_server_fn = std::uint32_t (*)(SQLCA* ca, const char* parms,
                                                   std::uint32_t connect_to_db);  // 20 O
using db_find_engine_fn = std::uint16_t (*)(SQLCA* ca, const char* engine_name);  // 21 R
using db_time_change_fn = std::uint32_t (*)(SQLCA* ca);                           // 22 O  not called
using alloc_sqlda_fn = SQLDA* (*)(std::uint32_t entries);                         // 23 R
using free_sqlda_fn = void (*)(SQLDA* descriptor);                                // 24 R
using dbpp_commit_fn = void (*)(SQLCA* ca, std::uint32_t flags);                  // 25 R
using dbpp_commit_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, std::uint32_t flags);
using dbpp_rollback_fn = void (*)(SQLCA* ca, std::uint32_t flags);  // 26 R
using dbpp_rollback_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, std::uint32_t flags);
using dbpp_getoption_fn = void (*)(SQLCA* ca, std::uint32_t set, std::uint32_t flags, const char* option,
                                   SQLDA* value);  // 27 R  set = 0
using dbpp_getoption_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, std::uint32_t set,
                                          std::uint32_t flags, const char* option, SQLDA* value);
using dbpp_setoption_fn = void (*)(SQLCA* ca, std::uint32_t set, std::uint32_t flags, const char* option,
                                   SQLDA* value);  // 28 R  set = 1
using dbpp_setoption_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, std::uint32_t set,
                                          std::uint32_t flags, const char* option, SQLDA* value);

// ---------------------------------------------------------------------------------------------
// Statement entry points, in binding order (all required). `stmt_name` is always null and
// `prog_name` "NDB" (both ignored by the library); statement numbers pass by address.
// ---------------------------------------------------------------------------------------------
// 1 dbpp_prepare (below version 7 only): ..., null, "NDB", &number, sql, null, 1
using dbpp_prepare_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* stmt_name,
                                        const char* prog_name, std::int16_t* stmt_number, const char* sql,
                                        SQLDA* describe_into, std::uint32_t flags);
// 2 dbpp_prepare_describe (version 7 and above): null, "NDB", &number, sql, null, 0, 1, 0
using dbpp_prepare_describe_fn = void (*)(SQLCA* ca, const char* stmt_name, const char* prog_name,
                                          std::int16_t* stmt_number, const char* sql, SQLDA* describe_into,
                                          std::uint32_t describe_kind, std::uint32_t flags, std::uint32_t reserved);
// 3 dbpp_dropstmt: null, "NDB", &number
using dbpp_dropstmt_fn = void (*)(SQLCA* ca, const char* stmt_name, const char* prog_name, std::int16_t* stmt_number);
using dbpp_dropstmt_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* stmt_name,
                                         const char* prog_name, std::int16_t* stmt_number);
// 4 dbpp_execute_into: null, "NDB", &number, input or null, output or null
using dbpp_execute_into_fn = void (*)(SQLCA* ca, const char* stmt_name, const char* prog_name,
                                      std::int16_t* stmt_number, SQLDA* input, SQLDA* output);
using dbpp_execute_into_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* stmt_name,
                                             const char* prog_name, std::int16_t* stmt_number, SQLDA* input,
                                             SQLDA* output);
// 5 dbpp_execute_imm: sql, 2
using dbpp_execute_imm_fn = void (*)(SQLCA* ca, const char* sql, std::uint32_t flags);
using dbpp_execute_imm_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* sql,
                                            std::uint32_t flags);
// 6 dbpp_describe: null, "NDB", &number, descriptor, kind (9, 1 or 2)
using dbpp_describe_fn = void (*)(SQLCA* ca, const char* stmt_name, const char* prog_name, std::int16_t* stmt_number,
                                  SQLDA* descriptor, std::uint32_t kind);
using dbpp_describe_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* stmt_name,
                                         const char* prog_name, std::int16_t* stmt_number, SQLDA* descriptor,
                                         std::uint32_t kind);
// 7 dbpp_describe_cursor: cursor, descriptor, 1
using dbpp_describe_cursor_fn = void (*)(SQLCA* ca, const char* cursor, SQLDA* descriptor, std::uint32_t kind);
using dbpp_describe_cursor_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor,
                                                SQLDA* descriptor, std::uint32_t kind);
// 8 dbpp_describe_names: columns: null, "NDB", &number, null, descriptor, 5, 1
//                        table:   null, null, null, cursor, descriptor, 5, 2
// Names are stored in the entries' data buffers (460 strings of up to 128 characters).
using dbpp_describe_names_fn = void (*)(SQLCA* ca, const char* stmt_name, const char* prog_name,
                                        std::int16_t* stmt_number, const char* cursor, SQLDA* descriptor,
                                        std::uint32_t kind, std::uint32_t what);
using dbpp_describe_names_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* stmt_name,
                                               const char* prog_name, std::int16_t* stmt_number, const char* cursor,
                                               SQLDA* descriptor, std::uint32_t kind, std::uint32_t what);
// 9 dbpp_declare: cursor, null, "NDB", &number, option word
using dbpp_declare_fn = void (*)(SQLCA* ca, const char* cursor, const char* stmt_name, const char* prog_name,
                                 std::int16_t* stmt_number, std::uint32_t options);
using dbpp_declare_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor,
                                        const char* stmt_name, const char* prog_name, std::int16_t* stmt_number,
                                        std::uint32_t options);
// 10 dbpp_open: cursor, null, "NDB", &number, input or null, null, isolation level, option word
using dbpp_open_fn = void (*)(SQLCA* ca, const char* cursor, const char* stmt_name, const char* prog_name,
                              std::int16_t* stmt_number, SQLDA* input, SQLDA* reserved, std::uint32_t isolation,
                              std::uint32_t options);
using dbpp_open_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor, const char* stmt_name,
                                     const char* prog_name, std::int16_t* stmt_number, SQLDA* input, SQLDA* reserved,
                                     std::uint32_t isolation, std::uint32_t options);
// 11 dbpp_explain: not called (the library answers SQLCODE -134).
using dbpp_explain_fn = void (*)(SQLCA* ca, const char* cursor, char* buffer, std::uint32_t size);
using dbpp_explain_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor, char* buffer,
                                        std::uint32_t size);
// 12 dbpp_fetch (positioning, no data): cursor, orientation, offset, null, 0, 0
using dbpp_fetch_fn = void (*)(SQLCA* ca, const char* cursor, std::uint32_t orientation, std::int32_t offset,
                               SQLDA* output, std::uint32_t flags, std::uint32_t reserved);
using dbpp_fetch_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor,
                                      std::uint32_t orientation, std::int32_t offset, SQLDA* output,
                                      std::uint32_t flags, std::uint32_t reserved);
// 13 dbpp_fetch_array: cursor, orientation, offset, descriptor, null, 0, rows
// The descriptor holds rows x columns entries (row after row); count field = rows delivered.
using dbpp_fetch_array_fn = void (*)(SQLCA* ca, const char* cursor, std::uint32_t orientation, std::int32_t offset,
                                     SQLDA* output, SQLDA* reserved, std::uint32_t flags, std::uint32_t rows);
using dbpp_fetch_array_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor,
                                            std::uint32_t orientation, std::int32_t offset, SQLDA* output,
                                            SQLDA* reserved, std::uint32_t flags, std::uint32_t rows);
// 14 dbpp_get_data: cursor, column (from 1), byte offset, descriptor (one 524 entry), 0
// SQLCODE 0 = last piece, 101 = more follows.
using dbpp_get_data_fn = void (*)(SQLCA* ca, const char* cursor, std::uint32_t column, std::uint32_t offset,
                                  SQLDA* descriptor, std::uint32_t flags);
using dbpp_get_data_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor,
                                         std::uint32_t column, std::uint32_t offset, SQLDA* descriptor,
                                         std::uint32_t flags);
// 15 dbpp_put_into: cursor, values, columns (the columns' names and types)
using dbpp_put_into_fn = void (*)(SQLCA* ca, const char* cursor, SQLDA* values, SQLDA* columns);
using dbpp_put_into_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor, SQLDA* values,
                                         SQLDA* columns);
// 16 dbpp_update: cursor, values (entries with sqldata null are left unchanged)
using dbpp_update_fn = void (*)(SQLCA* ca, const char* cursor, SQLDA* values);
using dbpp_update_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor, SQLDA* values);
// 17 dbpp_delete: cursor, 0, 0
using dbpp_delete_fn = void (*)(SQLCA* ca, const char* cursor, std::uint32_t flags, std::uint32_t reserved);
using dbpp_delete_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor, std::uint32_t flags,
                                       std::uint32_t reserved);
// 18 dbpp_resume, 19 dbpp_close: cursor
using dbpp_resume_fn = void (*)(SQLCA* ca, const char* cursor);
using dbpp_resume_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor);
using dbpp_close_fn = void (*)(SQLCA* ca, const char* cursor);
using dbpp_close_compat_fn = void (*)(SQLCA* ca, DbCompatibilityArea* compat, const char* cursor);
// 20 alloc_sqlda, 21 free_sqlda: as in the session table (indicators allocated with the area).
// 22 alloc_sqlda_noind: entries without indicators.
using alloc_sqlda_noind_fn = SQLDA* (*)(std::uint32_t entries);
// 23 fill_sqlda: allocates a data buffer of sqllen bytes for every entry in use; null when out of
// memory (the descriptor is then left as it was).
using fill_sqlda_fn = SQLDA* (*)(SQLDA* descriptor);
// 24 free_sqlda_noind, 25 free_filled_sqlda (frees the buffers of fill_sqlda, then the area).
using free_sqlda_noind_fn = void (*)(SQLDA* descriptor);
using free_filled_sqlda_fn = void (*)(SQLDA* descriptor);
// 26 dbpp_commit, 27 dbpp_rollback: as in the session table.

// ---------------------------------------------------------------------------------------------
// Entry names in binding order, with required (true) or optional (false).
// ---------------------------------------------------------------------------------------------
struct DbEntryName {
  const char* name;
  bool required;
};

inline constexpr DbEntryName kSessionEntries[28] = {
    {"db_init", true},
    {"db_version_check", false},
    {"db_fini", true},
    {"db_start_engine", true},
    {"db_start_database", true},
    {"db_stop_database", true},
    {"db_register_a_callback", true},
    {"db_string_connect", true},
    {"db_stop_engine", true},
    {"db_string_disconnect", true},
    {"sqlerror_message", true},
    {"db_cancel_request", true},
    {"db_is_working", true},
    {"db_backup", true},
    {"db_delete_file", true},
    {"db_connection_info", true},
    {"db_get_property", false},
    {"db_locate_servers", false},
    {"sql_needs_quotes", true},
    {"db_string_ping_server", false},
    {"db_find_engine", true},
    {"db_time_change", false},
    {"alloc_sqlda", true},
    {"free_sqlda", true},
    {"dbpp_commit", true},
    {"dbpp_rollback", true},
    {"dbpp_getoption", true},
    {"dbpp_setoption", true},
};

inline constexpr const char* kStatementEntries[27] = {
    "dbpp_prepare",         "dbpp_prepare_describe",
    "dbpp_dropstmt",        "dbpp_execute_into",
    "dbpp_execute_imm",     "dbpp_describe",
    "dbpp_describe_cursor", "dbpp_describe_names",
    "dbpp_declare",         "dbpp_open",
    "dbpp_explain",         "dbpp_fetch",
    "dbpp_fetch_array",     "dbpp_get_data",
    "dbpp_put_into",        "dbpp_update",
    "dbpp_delete",          "dbpp_resume",
    "dbpp_close",           "alloc_sqlda",
    "free_sqlda",           "alloc_sqlda_noind",
    "fill_sqlda",           "free_sqlda_noind",
    "free_filled_sqlda",    "dbpp_commit",
    "dbpp_rollback",
};

// ---------------------------------------------------------------------------------------------
// Database tool library (dbtool10.dll): DBCreatedVersion's parameter block (18 bytes in 32 bits).
// ---------------------------------------------------------------------------------------------
struct DbCreatedVersionBlock {
  std::uint16_t version;   //  0  (0)  10010
  const char* file_path;   //  8  (2)
  std::int32_t result;     // 16  (6)  1 = made by an older server, 2 = current
  std::int32_t reserved1;  // 20  (10)
  std::int32_t reserved2;  // 24  (14)
};                         // 32  (18)
inline constexpr std::uint16_t kDbToolsApiVersion = 10010;
using DBCreatedVersion_fn = std::int16_t (*)(DbCreatedVersionBlock* block);  // 0 = success

// ---------------------------------------------------------------------------------------------
// Layout checks (both the layer and the library compile these).
// ---------------------------------------------------------------------------------------------
static_assert(sizeof(SQLCA) == 136);
static_assert(offsetof(SQLCA, sqlcaid) == 0);
static_assert(offsetof(SQLCA, sqlcabc) == 8);
static_assert(offsetof(SQLCA, sqlcode) == 12);
static_assert(offsetof(SQLCA, sqlerrml) == 16);
static_assert(offsetof(SQLCA, sqlerrmc) == 18);
static_assert(offsetof(SQLCA, sqlerrp) == 88);
static_assert(offsetof(SQLCA, sqlerrd) == 96);
static_assert(offsetof(SQLCA, sqlerrd) + 2 * sizeof(std::int32_t) == 104);
static_assert(offsetof(SQLCA, sqlwarn) == 120);
static_assert(offsetof(SQLCA, sqlstate) == 130);

static_assert(sizeof(void*) == 8, "the listed offsets are those of a 64-bit build");
static_assert(offsetof(SQLVAR, sqltype) == 0);
static_assert(offsetof(SQLVAR, sqllen) == 2);
static_assert(offsetof(SQLVAR, sqldata) == 8);
static_assert(offsetof(SQLVAR, sqlind) == 16);
static_assert(offsetof(SQLVAR, sqlname) == 24);
static_assert(offsetof(SQLVAR, sqlname) + offsetof(SQLNAME, data) == 26);
static_assert(sizeof(SQLVAR) == 56);

static_assert(offsetof(SQLDA, sqldaid) == 0);
static_assert(offsetof(SQLDA, sqldabc) == 8);
static_assert(offsetof(SQLDA, sqln) == 12);
static_assert(offsetof(SQLDA, sqld) == 14);
static_assert(offsetof(SQLDA, sqlvar) == 16);
static_assert(sizeof(SQLDA) == SqldaSize(1));

static_assert(sizeof(SQLDATETIME) == 14);
static_assert(offsetof(SQLDATETIME, month) == 2);
static_assert(offsetof(SQLDATETIME, day_of_week) == 3);
static_assert(offsetof(SQLDATETIME, day_of_year) == 4);
static_assert(offsetof(SQLDATETIME, day) == 6);
static_assert(offsetof(SQLDATETIME, hour) == 7);
static_assert(offsetof(SQLDATETIME, minute) == 8);
static_assert(offsetof(SQLDATETIME, second) == 9);
static_assert(offsetof(SQLDATETIME, microsecond) == 10);

static_assert(offsetof(DbCompatibilityArea, version_word_1) == 16);
static_assert(offsetof(DbCompatibilityArea, version_word_2) == 24);
static_assert(sizeof(DbCompatibilityArea) == 32);

static_assert(offsetof(DbCreatedVersionBlock, file_path) == 8);
static_assert(offsetof(DbCreatedVersionBlock, result) == 16);
static_assert(offsetof(DbCreatedVersionBlock, reserved2) == 24);
static_assert(sizeof(DbCreatedVersionBlock) == 32);

}  // namespace rudoz::dbabi
