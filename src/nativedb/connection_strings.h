#pragma once
// The parameter strings a session hands to the client library: the connection string, the
// server-start string and the database-start string, built from the login properties, and the
// database name that a database file gives.
#include <string>
#include <string_view>

namespace rudoz::nativedb {

struct LoginParams {
  std::string engineName;    // LoginEngineName
  std::string database;      // LoginDatabase: a database file or a database name
  std::string user;          // LoginUser
  std::string password;      // LoginPassword
  std::string clientParams;  // ClientParams
  std::string serverParams;  // ServerParams
};

// The database name of a database file or name: the file-name part of a path (a drive or UNC
// prefix, or a start like "\", "/", ".\" or "..\"), else the whole value; without extension.
std::string DatabaseNameFromFile(std::string_view loginDatabase);

// A value as the client library reads it back, whole and unchanged: in braces (a "}" inside
// written "}}") when it holds a character that the parameter syntax gives a meaning (";", "{",
// "}", "=", quotes) or a control character, so that no name can end its own part and add or
// replace another; as it is otherwise.
std::string QuoteParameterValue(std::string_view value);

// The single parts (their values quoted as above); empty when their source is blank.
std::string EnginePart(const LoginParams& p);    // "eng=" engine name, else database name
std::string FilePart(const LoginParams& p);      // "dbf=" database
std::string NamePart(const LoginParams& p);      // "dbn=" database name
std::string UserPart(const LoginParams& p);      // "uid=" user
std::string PasswordPart(const LoginParams& p);  // "pwd=" password

// Non-empty parts joined with ";".
std::string JoinParts(std::initializer_list<std::string_view> parts);

std::string ConnectionString(const LoginParams& p);
// The file and name parts only when the interface version is above 5.
std::string ServerStartString(const LoginParams& p, int interfaceVersion);
std::string DatabaseStartString(const LoginParams& p);

// The engine name a ping looks for: the text after the first "eng=" (letter case ignored) up to
// the next ";", or the whole string when it names no engine.
std::string EngineNameForPing(std::string_view connectionString);

}  // namespace rudoz::nativedb
