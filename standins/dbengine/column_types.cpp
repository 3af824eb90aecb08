/*
 * Turns a column type declaration, or a select expression, into a data type code and length. A
 * declaration is first normalized to capitals with single blanks, the numbers in its parentheses
 * are read, and the type names are then tried in a fixed order where the first match wins;
 * anything unrecognized becomes a long varchar of kLongLength. TypeFromExpression recognizes COUNT
 * and the target type of CONVERT or CAST, and passes that type back through TypeFromDeclaration.
 */
#include "dbengine/column_types.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/db_client_abi.h"
#include "platform/ignore_case.h"

namespace rudoz::dbengine {
namespace {

using namespace rudoz::dbabi;

// The declaration in capitals with runs of blanks made single.
std::string Normal(std::string_view s) {
  // Blanks are collapsed and trimmed at both ends, e.g. "  varchar  (20) " becomes "VARCHAR (20)".
  std::string out;
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isspace(u)) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(static_cast<char>(std::toupper(u)));
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The numbers in "(a)" or "(a,b)" after the type name.
void Lengths(const std::string& s, int& a, int& b) {
  // -1 marks a missing number; atoi skips leading blanks, so "DECIMAL (10, 2)" gives a = 10 and b
  // = 2, and text that is not a number gives 0.
  a = b = -1;
  const auto open = s.find('(');
  if (open == std::string::npos) return;
  a = std::atoi(s.c_str() + open + 1);
  const auto comma = s.find(',', open);
  if (comma != std::string::npos) b = std::atoi(s.c_str() + comma + 1);
}

bool Starts(const std::string& s, std::string_view p) {
  // The name must be followed by the end, a blank or '(', so "INT" does not match "INTEGER" and
  // "BIT" does not match "BITMAP". A blank still counts, which is why "CHAR VARYING" is tried
  // before "CHAR".
  return s.compare(0, p.size(), p) == 0 && (s.size() == p.size() || s[p.size()] == ' ' || s[p.size()] == '(');
}

}  // namespace

DescribedType TypeFromDeclaration(std::string_view declared) {
  const std::string s = Normal(declared);
  int a = -1, b = -1;
  Lengths(s, a, b);
  if (Starts(s, "UNSIGNED BIGINT")) return {DT_UNSBIGINT, 8};
  if (Starts(s, "UNSIGNED SMALLINT")) return {DT_UNSSMALLINT, 2};
  if (Starts(s, "UNSIGNED INT") || Starts(s, "UNSIGNED INTEGER")) return {DT_UNSINT, 4};
  if (Starts(s, "UNSIGNED TINYINT") || Starts(s, "TINYINT")) return {DT_TINYINT, 1};
  if (Starts(s, "BIGINT")) return {DT_BIGINT, 8};
  if (Starts(s, "SMALLINT")) return {DT_SMALLINT, 2};
  if (Starts(s, "INT") || Starts(s, "INTEGER")) return {DT_INT, 4};
  if (Starts(s, "BIT")) return {DT_BIT, 1};
  if (Starts(s, "DOUBLE") || Starts(s, "DOUBLE PRECISION")) return {DT_DOUBLE, 8};
  if (Starts(s, "FLOAT") || Starts(s, "REAL")) return {DT_FLOAT, 4};
  if (Starts(s, "DECIMAL") || Starts(s, "NUMERIC") || Starts(s, "MONEY")) {
    // Decimals default to precision 30 and to scale 4 for MONEY or 6 otherwise, so "NUMERIC(12)"
    // gives DecimalLength(12, 6).
    const int precision = a > 0 ? a : 30;
    const int scale = b >= 0 ? b : (Starts(s, "MONEY") ? 4 : 6);
    return {DT_DECIMAL, DecimalLength(precision, scale)};
  }
  if (Starts(s, "LONG VARCHAR") || Starts(s, "TEXT") || Starts(s, "CLOB")) return {DT_LONGVARCHAR, kLongLength};
  if (Starts(s, "LONG BINARY") || Starts(s, "BLOB") || Starts(s, "IMAGE")) return {DT_LONGBINARY, kLongLength};
  // A missing or zero length becomes 1, the same for the fixed-length and binary types below.
  if (Starts(s, "VARCHAR") || Starts(s, "CHARACTER VARYING") || Starts(s, "CHAR VARYING"))
    return {DT_VARCHAR, a > 0 ? a : 1};
  if (Starts(s, "CHAR") || Starts(s, "CHARACTER")) return {DT_FIXCHAR, a > 0 ? a : 1};
  if (Starts(s, "VARBINARY") || Starts(s, "BINARY")) return {DT_BINARY, a > 0 ? a : 1};
  if (Starts(s, "DATE")) return {DT_DATE, 10};
  if (Starts(s, "TIMESTAMP") || Starts(s, "DATETIME")) return {DT_TIMESTAMP, 26};
  if (Starts(s, "TIME")) return {DT_TIME, 8};
  return {DT_LONGVARCHAR, kLongLength};
}

DescribedType TypeFromExpression(std::string_view expression) {
  const std::string s = Normal(expression);
  auto call = [&](std::string_view fn) {
    // The name must be followed by '(' or a blank and more text, so "COUNT(*)" matches but
    // "COUNTRY" does not.
    return s.compare(0, fn.size(), fn) == 0 && s.size() > fn.size() && (s[fn.size()] == '(' || s[fn.size()] == ' ');
  };
  if (call("COUNT")) return {DT_INT, 4};
  if (call("CONVERT") || call("CAST")) {
    // convert(type, ...) / cast(x AS type)
    std::string type;
    if (call("CONVERT")) {
      // For CONVERT the type is the text between the first '(' and the next comma, with blanks and
      // quotes trimmed, e.g. "CONVERT(VARCHAR(20), X)" gives "VARCHAR(20)".
      const auto open = s.find('(');
      const auto comma = s.find(',', open);
      type = s.substr(open + 1, comma == std::string::npos ? std::string::npos : comma - open - 1);
    } else {
      // For CAST the type is the text after the last " AS " minus the final character, so "CAST(X
      // AS INT)" gives "INT".
      const auto as = s.rfind(" AS ");
      if (as != std::string::npos) type = s.substr(as + 4, s.size() - as - 5);
    }
    while (!type.empty() && (type.front() == ' ' || type.front() == '\'')) type.erase(type.begin());
    while (!type.empty() && (type.back() == ' ' || type.back() == '\'')) type.pop_back();
    if (!type.empty()) return TypeFromDeclaration(type);
  }
  // COUNT aside, an expression with no readable target type becomes a long varchar.
  return {DT_LONGVARCHAR, kLongLength};
}

}  // namespace rudoz::dbengine
