#pragma once
// The engine's SQL dialect on top of SQLite: a tokenizer that respects quotes and comments, the
// statements the engine handles itself (server variables, options, messages, procedures and their
// calls) and the rewrites that let SQLite run the rest (SYS.SYSTABLE, convert(date, ...), server
// variables used in expressions).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rudoz::dbengine {

struct Token {
  enum Kind { Word, QuotedName, String, Number, Parameter, Punct, Blank };
  Kind kind;
  std::string_view text;
  // The word or name without quotes ("a""b" -> a"b); the string's contents for strings.
  std::string value() const;
};

std::vector<Token> Tokenize(std::string_view sql);

enum class StatementKind {
  Sql,              // run by SQLite after the rewrite
  Call,             // CALL name(args)
  CreateVariable,   // CREATE VARIABLE name type
  SetVariable,      // SET name = expression
  DropVariable,     // DROP VARIABLE name
  SetOption,        // SET [TEMPORARY] OPTION [owner.]name = value
  Message,          // MESSAGE expression [TYPE INFO|ACTION|WARNING|STATUS] [TO CLIENT]
  CreateProcedure,  // CREATE PROCEDURE name(params) [RESULT(...)] BEGIN statements END
  DropProcedure,    // DROP PROCEDURE name
  Empty,
};

struct Statement {
  StatementKind kind = StatementKind::Sql;
  std::string name;                     // variable, option, procedure
  std::string expression;               // SET / MESSAGE / option value / CALL arguments
  int message_type = 0;                 // MESSAGE ... TYPE
  std::vector<std::string> parameters;  // CREATE PROCEDURE parameter names
  std::string body;                     // CREATE PROCEDURE body (between BEGIN and END)
};

// Classifies one statement; anything not recognised is Sql.
Statement Classify(std::string_view sql);

// Rewrites a statement for SQLite. isVariable says whether a bare name is a server variable of the
// connection; such names become a look-up of its value. Procedure parameter names become named
// parameters (":name").
std::string RewriteForSqlite(std::string_view sql, const std::function<bool(const std::string&)>& isVariable,
                             const std::vector<std::string>& procedureParameters = {});

// Splits a procedure body into statements at top-level semicolons.
std::vector<std::string> SplitStatements(std::string_view body);

// The select-list item texts of a query (for describing expressions), empty when not a SELECT.
std::vector<std::string> SelectListItems(std::string_view sql);

// Inserts "_rowid_ AS <alias>," after the leading SELECT of a plain SELECT; empty when the query
// does not start with SELECT (or uses DISTINCT, which would change the rows).
std::string WithRowId(std::string_view sql, std::string_view alias);

}  // namespace rudoz::dbengine
