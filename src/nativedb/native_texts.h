/*
 * Groups constant texts for the library binding, the session, statements and the library itself.
 * Each is an inline constexpr char array, so every translation unit shares one definition and each
 * can be passed where a C string or format is expected.
 */
#pragma once
// Every text the native database layer shows or passes on, in one place. Texts with %s or %d
// are format strings.
namespace rudoz::nativedb::texts {

// Library binding.
inline constexpr char kLibraryPathNotFound[] = "Could not find database library path";
inline constexpr char kLibraryNotLoaded[] = "Could not load the Database Interface library";
inline constexpr char kInitFailed[] = "Unable to initialize database interface";
inline constexpr char kNotSupported[] = "Function not supported by this version of the Database Interface library";
inline constexpr char kConnectedChange[] = "Cannot perform this operation while connected to a database";
inline constexpr char kDefaultLibraryFile[] = "dblib7.dll";

// Session.
inline constexpr char kTransactionInProgress[] = "A user transaction is already in progress";
inline constexpr char kInvalidHandle[] = "Invalid database handle";
// Filled with two texts: a message, then a second text shown in parentheses.
inline constexpr char kWarningFormat[] = "Warning: %s (%s)";
// Filled with an integer code and two texts; kErrorFormat is the same without the parenthesised
// part.
inline constexpr char kErrorStateFormat[] = "Error %d: %s (%s)";
inline constexpr char kErrorFormat[] = "Error %d: %s";
inline constexpr char kUtilityDatabase[] = "UTILITY_DB";
inline constexpr char kWorkgroupMutex[] = "ASA_CONNECTION_TIMING_MUTEX";

// Statements.
inline constexpr char kNoSession[] = "The session property is not linked to a session";
inline constexpr char kCursorNotPrepared[] = "The cursor is not prepared";
inline constexpr char kStatementNotPrepared[] = "The statement is not prepared";
inline constexpr char kCursorNotOpened[] = "The cursor is not opened";
inline constexpr char kCursorReadOnly[] = "The cursor is read-only";
inline constexpr char kNoResultSet[] = "The statement doesn't return a result-set";
inline constexpr char kFieldNotFound[] = "Field \"%s\" not found";
inline constexpr char kFieldNotBlob[] = "Field \"%s\" is not a blob";

// Texts passed to the library.
inline constexpr char kProgramName[] = "NDB";
inline constexpr char kCursorNumberFormat[] = "-%d";
// Built with a running number, giving one variable name per blob parameter.
inline constexpr char kBlobParamFormat[] = "blobparam%d";
// The four statements below form one sequence on a named variable: create it, set it empty, append
// each piece passed through the host variable :blob_host, then drop it.
inline constexpr char kCreateVariable[] = "create variable %s long binary";
inline constexpr char kClearVariable[] = "set %s=''";
inline constexpr char kAppendVariable[] = "set %s=%s || :blob_host";
inline constexpr char kDropVariable[] = "drop variable %s";

}  // namespace rudoz::nativedb::texts
