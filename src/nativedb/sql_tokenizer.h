#pragma once
// A small SQL tokenizer that finds the table a query reads when the library cannot tell: it
// knows names, quoted names, numbers, operators, comments and the keywords of a query's
// clauses, and nothing of the grammar beyond that.
#include <string>
#include <string_view>

namespace rudoz::nativedb {

enum class SqlTokenKind {
  End,
  Name,    // a bare name (table, column, function, ...)
  Quoted,  // a name or literal in single, double or back quotes; text without the quotes
  Number,
  Operator,  // =, <>, !=, <, >, <=, >=, !<, !>
  Assign,    // :=
  Dot,
  Comment,  // /* ... */ or -- to the line end
  Keyword,
  Symbol,  // any other single character
};

enum class SqlKeyword {
  None,
  Select,
  Distinct,
  From,
  Where,
  GroupBy,
  Having,
  Union,
  Plan,
  OrderBy,
  ForUpdate,
  Asc,
  Ascending,
  Desc,
  Descending,
  And,
  Or,
  Like,
  IsNull,
  IsNotNull,
  Null,
};

struct SqlToken {
  SqlTokenKind kind = SqlTokenKind::End;
  SqlKeyword keyword = SqlKeyword::None;
  std::string text;
};

class SqlTokenizer {
 public:
  explicit SqlTokenizer(std::string_view sql) : sql_(sql) {}
  // The next token; End at the end of the text (and on every call after it). Blanks, line
  // breaks and commas between tokens are skipped.
  SqlToken Next();

 private:
  void SkipSeparators();
  bool WordFollows(std::string_view word, std::size_t& after) const;
  std::string_view sql_;
  std::size_t pos_ = 0;
};

// The table a query reads, from its text: the first name or quoted token after FROM, extended
// by "." and the next token while a "." follows. Empty when the text has no FROM or no name
// after it.
std::string TableNameFromSql(std::string_view sql);

}  // namespace rudoz::nativedb
