/*
 * Builds the semicolon-separated parameter strings handed to the client library from the login
 * properties. Each part is a key followed by a value that QuoteParameterValue has quoted; a blank
 * source gives an empty part, and JoinParts drops empty parts. The database name comes from the
 * database property, with any path-like prefix cut off and the extension removed.
 * EngineNameForPing reads the engine name back out of a finished string.
 */
#include "nativedb/connection_strings.h"

#include "nativedb/text_helpers.h"
#include "platform/ignore_case.h"

namespace rudoz::nativedb {

namespace {

// True for a value that starts with a slash or backslash, or with "./", ".\", "../" or "..\";
// "sub\demo.db" does not count.
bool StartsLikePath(std::string_view s) {
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  if (!s.empty() && slash(s[0])) return true;
  if (s.size() >= 2 && s[0] == '.' && slash(s[1])) return true;
  return s.size() >= 3 && s[0] == '.' && s[1] == '.' && slash(s[2]);
}

// A blank value gives an empty part, which JoinParts then skips; otherwise the key is placed
// before the quoted value, so Part("uid=", "a;b") gives "uid={a;b}".
std::string Part(std::string_view key, std::string_view value) {
  if (IsBlank(value)) return {};
  return std::string(key) + QuoteParameterValue(value);
}

bool NeedsBraces(std::string_view value) {
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == ';' || ch == '{' || ch == '}' || ch == '=' || ch == '"' || ch == '\'')
      return true;
  }
  return false;
}

}  // namespace

std::string QuoteParameterValue(std::string_view value) {
  // Each "}" is doubled inside the braces so the closing brace stays unambiguous: "x}y;" becomes
  // "{x}}y;}".
  if (!NeedsBraces(value)) return std::string(value);
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string DatabaseNameFromFile(std::string_view db) {
  std::string_view name = db;
  // With a drive, "C:\db\demo.db" is cut to "demo.db" before the extension goes. Without a drive,
  // a path-like start is also needed, so "sub\demo.db" is not cut to its file name.
  if (!ExtractFileDrive(db).empty()) {
    name = ExtractFileName(db);
  } else if (StartsLikePath(db) && !ExtractFilePath(db).empty()) {
    name = ExtractFileName(db);
  }
  return std::string(RemoveExtension(name));
}

std::string EnginePart(const LoginParams& p) {
  // An explicit engine name wins. Otherwise the database name stands in, so the part is empty only
  // when both give nothing.
  if (!IsBlank(p.engineName)) return "eng=" + QuoteParameterValue(p.engineName);
  if (IsBlank(p.database)) return {};
  return Part("eng=", DatabaseNameFromFile(p.database));
}

std::string FilePart(const LoginParams& p) { return Part("dbf=", p.database); }

std::string NamePart(const LoginParams& p) {
  if (IsBlank(p.database)) return {};
  return Part("dbn=", DatabaseNameFromFile(p.database));
}

std::string UserPart(const LoginParams& p) { return Part("uid=", p.user); }
std::string PasswordPart(const LoginParams& p) { return Part("pwd=", p.password); }

std::string JoinParts(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += ';';
    out += part;
  }
  return out;
}

std::string ConnectionString(const LoginParams& p) {
  // Client parameters go in verbatim and unquoted, between the engine part and the name part; the
  // connection string carries no file part.
  return JoinParts({EnginePart(p), IsBlank(p.clientParams) ? std::string_view() : p.clientParams, NamePart(p),
                    UserPart(p), PasswordPart(p)});
}

std::string ServerStartString(const LoginParams& p, int interfaceVersion) {
  // Server parameters lead the string and are not quoted.
  std::string_view server = IsBlank(p.serverParams) ? std::string_view() : p.serverParams;
  if (interfaceVersion > 5) return JoinParts({server, EnginePart(p), FilePart(p), NamePart(p)});
  return JoinParts({server, EnginePart(p)});
}

std::string DatabaseStartString(const LoginParams& p) { return JoinParts({EnginePart(p), FilePart(p), NamePart(p)}); }

std::string EngineNameForPing(std::string_view s) {
  std::string folded = platform::FoldCase(s);
  std::size_t at = folded.find("ENG=");
  // The position is found in the case-folded copy but used to slice the original string, so the
  // returned name keeps its letter case.
  if (at == std::string::npos) return std::string(s);
  std::size_t start = at + 4;
  // With no ";" after the name, the name runs to the end of the string.
  std::size_t end = s.find(';', start);
  return std::string(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

}  // namespace rudoz::nativedb
