/*
 * Splits SQL text into tokens one call at a time and uses them to find the table a query reads.
 * Next skips blanks and commas, then picks a token kind from the first one or two characters.
 * Names are checked against the keyword table, and GROUP, ORDER, FOR and IS look ahead through
 * WordFollows for their second word. TableNameFromSql runs a tokenizer to the first FROM keyword,
 * takes the next name and joins any dotted parts.
 */
#include "nativedb/sql_tokenizer.h"

#include "platform/ignore_case.h"

namespace rudoz::nativedb {

namespace {

// Bytes from 0x80 up count as name characters, so names in a multibyte encoding stay whole, and
// '@', '#' and '$' may start a name.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '@' || c == '#' || c == '$' || c >= 0x80;
}
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

struct KeywordEntry {
  std::string_view word;
  SqlKeyword keyword;
};

// Single-word keywords; the two-word ones are recognised from their first word.
constexpr KeywordEntry kKeywords[] = {
    {"SELECT", SqlKeyword::Select},
    {"DISTINCT", SqlKeyword::Distinct},
    {"FROM", SqlKeyword::From},
    {"WHERE", SqlKeyword::Where},
    {"HAVING", SqlKeyword::Having},
    {"UNION", SqlKeyword::Union},
    {"PLAN", SqlKeyword::Plan},
    {"ASC", SqlKeyword::Asc},
    {"ASCENDING", SqlKeyword::Ascending},
    {"DESC", SqlKeyword::Desc},
    {"DESCENDING", SqlKeyword::Descending},
    {"AND", SqlKeyword::And},
    {"OR", SqlKeyword::Or},
    {"LIKE", SqlKeyword::Like},
    {"NULL", SqlKeyword::Null},
};

}  // namespace

// Commas are skipped with the blanks, so a list such as "a, b" yields two Name tokens and no comma
// token.
void SqlTokenizer::SkipSeparators() {
  while (pos_ < sql_.size() && (IsSpace(static_cast<unsigned char>(sql_[pos_])) || sql_[pos_] == ',')) ++pos_;
}

// Whether, after blanks from `after`, the word follows as a whole word; moves `after` past it.
bool SqlTokenizer::WordFollows(std::string_view word, std::size_t& after) const {
  // At least one blank must come before the second word: "GROUP BY" matches, but a comment between
  // the words stops the match, because comments are not skipped here.
  std::size_t p = after;
  while (p < sql_.size() && IsSpace(static_cast<unsigned char>(sql_[p]))) ++p;
  if (p == after || sql_.size() - p < word.size()) return false;
  if (!platform::EqualsIgnoreCase(sql_.substr(p, word.size()), word)) return false;
  std::size_t end = p + word.size();
  // The word must end there: "ORDER BYE" does not match, because 'E' is a name character.
  if (end < sql_.size() && IsNameChar(static_cast<unsigned char>(sql_[end]))) return false;
  after = end;
  return true;
}

SqlToken SqlTokenizer::Next() {
  SkipSeparators();
  SqlToken t;
  if (pos_ >= sql_.size()) return t;
  const std::size_t start = pos_;
  const unsigned char c = static_cast<unsigned char>(sql_[pos_]);
  const unsigned char n = pos_ + 1 < sql_.size() ? static_cast<unsigned char>(sql_[pos_ + 1]) : 0;

  // An unterminated block comment takes the rest of the text, so the next call returns End.
  if (c == '/' && n == '*') {
    std::size_t end = sql_.find("*/", pos_ + 2);
    pos_ = end == std::string_view::npos ? sql_.size() : end + 2;
    t.kind = SqlTokenKind::Comment;
    t.text = sql_.substr(start, pos_ - start);
    return t;
  }
  // A line comment stops before the line break, and the break is then skipped as a separator.
  if (c == '-' && n == '-') {
    std::size_t end = sql_.find_first_of("\r\n", pos_);
    pos_ = end == std::string_view::npos ? sql_.size() : end;
    t.kind = SqlTokenKind::Comment;
    t.text = sql_.substr(start, pos_ - start);
    return t;
  }
  // For a quoted token, text holds the content with the quotes removed, not a slice of the source,
  // which is why it is built character by character.
  if (c == '\'' || c == '"' || c == '`') {
    // A doubled quote inside stands for one; an unterminated name runs to the end.
    ++pos_;
    while (pos_ < sql_.size()) {
      if (static_cast<unsigned char>(sql_[pos_]) == c) {
        // Example: 'it''s' yields the text it's.
        if (pos_ + 1 < sql_.size() && static_cast<unsigned char>(sql_[pos_ + 1]) == c) {
          t.text += static_cast<char>(c);
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      t.text += sql_[pos_++];
    }
    t.kind = SqlTokenKind::Quoted;
    return t;
  }
  if (IsDigit(c)) {
    while (pos_ < sql_.size() && IsDigit(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
    // A '.' is part of the number only when a digit follows: "12.5" is one Number, while "12.x"
    // gives "12", then a Dot, then a Name.
    if (pos_ + 1 < sql_.size() && sql_[pos_] == '.' && IsDigit(static_cast<unsigned char>(sql_[pos_ + 1]))) {
      ++pos_;
      while (pos_ < sql_.size() && IsDigit(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
    }
    // The exponent is taken only when digits follow the 'e' and any sign: "1e-3" is one Number,
    // but in "1e" the 'e' starts the next Name.
    if (pos_ < sql_.size() && (sql_[pos_] == 'e' || sql_[pos_] == 'E')) {
      std::size_t p = pos_ + 1;
      if (p < sql_.size() && (sql_[p] == '+' || sql_[p] == '-')) ++p;
      if (p < sql_.size() && IsDigit(static_cast<unsigned char>(sql_[p]))) {
        pos_ = p;
        while (pos_ < sql_.size() && IsDigit(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
      }
    }
    t.kind = SqlTokenKind::Number;
    t.text = sql_.substr(start, pos_ - start);
    return t;
  }
  if (IsNameStart(c)) {
    while (pos_ < sql_.size() && IsNameChar(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
    // Keyword tokens keep the text as written; for a two-word keyword the text spans both words
    // and the blanks between them, e.g. "order  by".
    std::string_view word = sql_.substr(start, pos_ - start);
    t.kind = SqlTokenKind::Name;
    t.text = word;
    std::size_t after = pos_;
    // pos_ moves only when the second word matches; otherwise the token stays a Name and the
    // second word is read by the next call.
    auto two = [&](std::string_view second, SqlKeyword k) {
      if (!WordFollows(second, after)) return false;
      pos_ = after;
      t.kind = SqlTokenKind::Keyword;
      t.keyword = k;
      t.text = sql_.substr(start, pos_ - start);
      return true;
    };
    if (platform::EqualsIgnoreCase(word, "GROUP")) {
      two("BY", SqlKeyword::GroupBy);
    } else if (platform::EqualsIgnoreCase(word, "ORDER")) {
      two("BY", SqlKeyword::OrderBy);
    } else if (platform::EqualsIgnoreCase(word, "FOR")) {
      two("UPDATE", SqlKeyword::ForUpdate);
    } else if (platform::EqualsIgnoreCase(word, "IS")) {
      // "IS NULL" becomes IsNull and "IS NOT NULL" becomes IsNotNull. In "IS NOT x", IS stays a
      // Name and NOT is read next as a Name of its own, because NOT is not a keyword.
      if (!two("NULL", SqlKeyword::IsNull)) {
        std::size_t mark = after;
        if (WordFollows("NOT", after) && !two("NULL", SqlKeyword::IsNotNull)) after = mark;
      }
    } else {
      // Only a whole word matches, so "SELECTED" stays a Name.
      for (const KeywordEntry& k : kKeywords)
        if (platform::EqualsIgnoreCase(word, k.word)) {
          t.kind = SqlTokenKind::Keyword;
          t.keyword = k.keyword;
          break;
        }
    }
    return t;
  }
  if (c == ':' && n == '=') {
    pos_ += 2;
    t.kind = SqlTokenKind::Assign;
    t.text = ":=";
    return t;
  }
  if (c == '.') {
    ++pos_;
    t.kind = SqlTokenKind::Dot;
    t.text = ".";
    return t;
  }
  // A '!' counts as an operator only before '=', '<' or '>'. "<>", "<=", ">=" and the '!' pairs
  // take two characters, while "=<" gives "=" and then "<".
  if (c == '=' || c == '<' || c == '>' || (c == '!' && (n == '=' || n == '<' || n == '>'))) {
    ++pos_;
    if ((c == '<' && (n == '>' || n == '=')) || (c == '>' && n == '=') || c == '!') ++pos_;
    t.kind = SqlTokenKind::Operator;
    t.text = sql_.substr(start, pos_ - start);
    return t;
  }
  // Any other byte, such as '(', '*' or ';', becomes a one-character Symbol.
  ++pos_;
  t.kind = SqlTokenKind::Symbol;
  t.text = sql_.substr(start, 1);
  return t;
}

std::string TableNameFromSql(std::string_view sql) {
  SqlTokenizer tok(sql);
  SqlToken t;
  do {
    t = tok.Next();
  } while (t.kind != SqlTokenKind::End && t.keyword != SqlKeyword::From);
  if (t.kind == SqlTokenKind::End) return {};
  do {
    t = tok.Next();
  } while (t.kind != SqlTokenKind::End && t.kind != SqlTokenKind::Name && t.kind != SqlTokenKind::Quoted);
  if (t.kind == SqlTokenKind::End) return {};
  std::string name = t.text;
  // Each loop reads one token past the name. Example: "FROM dbo.Items" gives "dbo.Items", and
  // quoted parts join without their quotes. A trailing "." at the end of the text adds nothing.
  for (;;) {
    SqlToken dot = tok.Next();
    while (dot.kind == SqlTokenKind::Comment) dot = tok.Next();
    if (dot.kind != SqlTokenKind::Dot) break;
    SqlToken part = tok.Next();
    while (part.kind == SqlTokenKind::Comment) part = tok.Next();
    if (part.kind == SqlTokenKind::End) break;
    name += "." + part.text;
  }
  return name;
}

}  // namespace rudoz::nativedb
