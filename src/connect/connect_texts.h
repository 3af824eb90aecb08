/*
 * The fixed texts that the product connection, its query and the test-connect dialog share: login
 * names, connection-string pieces, program file names and messages.
 */
#pragma once
// Every text of the test connection and the product database connection, in one place. Texts
// with %s are format strings.
namespace rudoz::connect::texts {

// The product connection.
inline constexpr char kDefaultUser[] = "dba";
inline constexpr char kDefaultPassword[] = "wrtFeqhnzbol";
// The login that CreateProductConnection sets when it is given no source context; the
// constructor's default login comes from the two entries above.
inline constexpr char kProductUser[] = "RUDOZAppInfo";
inline constexpr char kProductPassword[] = "MARLO";
inline constexpr char kDefaultHost[] = "server";
// Used when MemoryLink is set: shared memory first, then TCP/IP to this machine. The normal client
// link is built as tcpip{host=...} instead.
inline constexpr char kMemoryLink[] = "shmem,tcpip{HOST=localhost}";
// The engine name ComputerName falls back to when the computer name cannot be read, is empty, or
// is longer than 31 characters.
inline constexpr char kUnnamedComputer[] = "Unnamed";
// Run by GetSessionId, which reads the first field of the first row.
inline constexpr char kSessionIdQuery[] = "select connection_property('Number')";
// Thrown by TNDBSQLQuery::SetConnection for any connection that is not a TNDBSQLConnection.
inline constexpr char kNotNativeConnection[] = "Can not assign non-Native DB session to Native-DB query.";
// Thrown by CreateProductConnection when the given source context's Connection is null.
inline constexpr char kSourceWithoutConnection[] = "The source context holds no product connection.";

// The program files the connection looks for.
inline constexpr const char* kClientLibraries[] = {"dblib10.dll", "dblib9.dll", "dblib8.dll"};
inline constexpr char kDatabaseServerDir[] = "DatabaseServer\\";
inline constexpr const char* kEngines10[] = {"KVDBMgr10.exe", "dbeng10.exe"};
inline constexpr const char* kEngines9[] = {"KVDBMgr9.exe", "KVDBMgr.exe", "dbeng9.exe"};
inline constexpr char kToolsLibrary[] = "dbtool10.dll";
inline constexpr char kCreatedVersionEntry[] = "DBCreatedVersion";

// The test-connect dialog.
inline constexpr char kCaption[] = "Enter Company Name";
inline constexpr char kProblem[] = "Please enter the computer name of Server Workstation and company name.";
inline constexpr char kCompanyLabel[] = "I want to connect to the following data:";
inline constexpr char kComputerLabel[] = "Server Workstation computer name:";
inline constexpr char kMemoryLinkCaption[] = "&Memory Link";
inline constexpr char kTimeOutCaption[] = "&Time Out:";
inline constexpr char kEnterCompanyData[] = "Please enter Company data name";
inline constexpr char kEnterComputerName[] = "Please enter computer name";
inline constexpr char kConnected[] = "Connection to database established sucessfully!";
// The %s takes the error text of the failed connect.
inline constexpr char kNotConnected[] = "Could not connect to database. Error: %s.";

}  // namespace rudoz::connect::texts
