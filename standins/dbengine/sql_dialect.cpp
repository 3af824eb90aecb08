/*
 * Splits SQL text into tokens that keep quotes, comments and parameters whole, then uses the
 * significant tokens to recognise the engine's own statements and pull out their names,
 * expressions, parameter names and bodies. Token texts are views into the caller's string, so the
 * input must outlive them, and offsets back into the original are found by pointer difference,
 * which Between and the splitters rely on. RewriteForSqlite walks every token, blanks included,
 * and copies each one through unless it replaces the system table name, turns convert's type into
 * a text literal, or replaces a procedure parameter or server variable. SplitStatements,
 * SelectListItems and WithRowId also work on tokens, so semicolons, commas and keywords inside
 * strings or comments are ignored.
 */
#include "dbengine/sql_dialect.h"

#include <cctype>

#include "platform/ignore_case.h"

namespace rudoz::dbengine {
namespace {

using platform::EqualsIgnoreCase;

// Bytes of 0x80 and up count as word characters, so a UTF-8 name stays one Word token.
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

// Drops whitespace and comments (both Blank) so callers can find keywords by position.
std::vector<Token> Significant(std::string_view sql) {
  std::vector<Token> out;
  for (const Token& t : Tokenize(sql))
    if (t.kind != Token::Blank) out.push_back(t);
  return out;
}

bool IsWord(const Token& t, std::string_view word) { return t.kind == Token::Word && EqualsIgnoreCase(t.text, word); }
bool IsPunct(const Token& t, std::string_view p) { return t.kind == Token::Punct && t.text == p; }

// Cuts leading whitespace and trailing whitespace and semicolons, e.g. "  x = 1 ;\n" gives "x =
// 1".
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && (std::isspace(static_cast<unsigned char>(s[e - 1])) || s[e - 1] == ';')) --e;
  return std::string(s.substr(b, e - b));
}

// Text of the original statement from the start of token `from` to the start of token `to`
// (or the end).
std::string Between(std::string_view sql, const std::vector<Token>& toks, std::size_t from, std::size_t to) {
  if (from >= toks.size()) return {};
  // The pointer difference is only meaningful because toks were made from this same sql view.
  const std::size_t b = static_cast<std::size_t>(toks[from].text.data() - sql.data());
  const std::size_t e = to < toks.size() ? static_cast<std::size_t>(toks[to].text.data() - sql.data()) : sql.size();
  return Trim(sql.substr(b, e - b));
}

}  // namespace

std::string Token::value() const {
  if (kind == String || kind == QuotedName) {
    // A token of one character, such as an unclosed quote at the very end of the input, is
    // returned as it is.
    if (text.size() < 2) return std::string(text);
    const char q = text.front();
    const char close = q == '[' ? ']' : q;
    std::string out;
    // Skips the opening and final characters and keeps a doubled closing quote once, so 'it''s'
    // gives it's; for a bracketed name the closing character is ].
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      out.push_back(text[i]);
      // The i + 2 check keeps the final closing quote from being read as half of a doubled pair.
      if (text[i] == close && i + 2 < text.size() && text[i + 1] == close) ++i;
    }
    return out;
  }
  return std::string(text);
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  auto add = [&](Token::Kind k, std::size_t start) { out.push_back({k, s.substr(start, i - start)}); };
  while (i < s.size()) {
    const std::size_t start = i;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      add(Token::Blank, start);
    } else if ((c == '-' && i + 1 < s.size() && s[i + 1] == '-') || (c == '/' && i + 1 < s.size() && s[i + 1] == '/')) {
      while (i < s.size() && s[i] != '\n') ++i;
      // A line comment stops before the newline, which then becomes its own Blank token.
      add(Token::Blank, start);
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
      add(Token::Blank, start);
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      ++i;
      while (i < s.size()) {
        if (s[i] == close) {
          // A doubled quote ('' or "") is an escape and does not end the token, but for brackets
          // the first ] always ends the name; an unclosed quote runs to the end of the input.
          if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      // Single quotes make a String; double quotes, backquotes and brackets make a QuotedName.
      add(c == '\'' ? Token::String : Token::QuotedName, start);
    } else if (std::isdigit(c) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) {
        // A sign right after e or E stays in the number, so 1.5e-3 is one token; letters are taken
        // too, so 12abc is one Number.
        if ((s[i] == 'e' || s[i] == 'E') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) ++i;
        ++i;
      }
      add(Token::Number, start);
    } else if (c == '?' ||
               ((c == ':' || c == '@') && i + 1 < s.size() && IsWordChar(static_cast<unsigned char>(s[i + 1])))) {
      // A lone ? or a : or @ followed by a word character starts a parameter; a : followed by =
      // falls through and becomes the Punct ":=".
      ++i;
      while (i < s.size() && IsWordChar(static_cast<unsigned char>(s[i]))) ++i;
      add(Token::Parameter, start);
    } else if (IsWordChar(c)) {
      while (i < s.size() && IsWordChar(static_cast<unsigned char>(s[i]))) ++i;
      add(Token::Word, start);
    } else {
      ++i;
      if (i < s.size()) {
        const char d = s[i];
        // The pairs ||, <=, <>, >=, != and := become one Punct; any other character is a
        // one-character Punct.
        if ((c == '|' && d == '|') || (c == '<' && (d == '=' || d == '>')) || (c == '>' && d == '=') ||
            (c == '!' && d == '=') || (c == ':' && d == '='))
          ++i;
      }
      add(Token::Punct, start);
    }
  }
  return out;
}

Statement Classify(std::string_view sql) {
  Statement st;
  const auto t = Significant(sql);
  if (t.empty()) {
    st.kind = StatementKind::Empty;
    return st;
  }
  const auto n = t.size();
  // Everything after the variable name becomes the expression, e.g. "CREATE VARIABLE v INT" gives
  // name v and expression "INT".
  if (IsWord(t[0], "CREATE") && n >= 3 && IsWord(t[1], "VARIABLE")) {
    st.kind = StatementKind::CreateVariable;
    st.name = t[2].value();
    st.expression = Between(sql, t, 3, n);
  } else if (IsWord(t[0], "DROP") && n >= 3 && IsWord(t[1], "VARIABLE")) {
    st.kind = StatementKind::DropVariable;
    st.name = t[2].value();
  } else if (IsWord(t[0], "DROP") && n >= 3 && (IsWord(t[1], "PROCEDURE") || IsWord(t[1], "PROC"))) {
    st.kind = StatementKind::DropProcedure;
    // The last token is taken as the name, so "DROP PROCEDURE dba.p" gives p.
    st.name = t.back().value();
  } else if (IsWord(t[0], "SET") && n >= 2) {
    std::size_t i = 1;
    if (IsWord(t[i], "TEMPORARY")) ++i;
    if (i < n && IsWord(t[i], "OPTION")) {
      st.kind = StatementKind::SetOption;
      ++i;
      // [owner.]name
      if (i + 2 < n && IsPunct(t[i + 1], ".")) i += 2;
      if (i < n) st.name = t[i].value();
      ++i;
      if (i < n && IsPunct(t[i], "=")) ++i;
      // A lone quoted value is unquoted, so SET OPTION x = 'On' gives On; anything else keeps its
      // raw text, e.g. "1 + 2".
      st.expression = i < n && i + 1 == n && (t[i].kind == Token::String || t[i].kind == Token::QuotedName)
                          ? t[i].value()
                          : Between(sql, t, i, n);
    } else if (n >= 3 && (t[1].kind == Token::Word || t[1].kind == Token::QuotedName) && IsPunct(t[2], "=")) {
      // SET without OPTION is an assignment only when the third token is "="; other SET forms stay
      // Sql.
      st.kind = StatementKind::SetVariable;
      st.name = t[1].value();
      st.expression = Between(sql, t, 3, n);
    }
  } else if (IsWord(t[0], "MESSAGE") && n >= 2) {
    st.kind = StatementKind::Message;
    std::size_t end = n;
    // Depth keeps TYPE, TO or FOR inside parentheses, such as a function's arguments, from ending
    // the message expression.
    int depth = 0;
    for (std::size_t i = 1; i < n; ++i) {
      if (IsPunct(t[i], "(")) ++depth;
      if (IsPunct(t[i], ")")) --depth;
      if (depth == 0 && (IsWord(t[i], "TYPE") || IsWord(t[i], "TO") || IsWord(t[i], "FOR"))) {
        end = i;
        break;
      }
    }
    st.expression = Between(sql, t, 1, end);
    // WARNING gives 1, ACTION 2, STATUS 3; INFO or no TYPE clause leaves 0, and a later TYPE
    // clause overrides an earlier one.
    for (std::size_t i = end; i + 1 < n; ++i) {
      if (!IsWord(t[i], "TYPE")) continue;
      if (IsWord(t[i + 1], "WARNING"))
        st.message_type = 1;
      else if (IsWord(t[i + 1], "ACTION"))
        st.message_type = 2;
      else if (IsWord(t[i + 1], "STATUS"))
        st.message_type = 3;
    }
  } else if (IsWord(t[0], "CALL") && n >= 2) {
    st.kind = StatementKind::Call;
    std::size_t i = 1;
    if (i + 2 < n && IsPunct(t[i + 1], ".")) i += 2;  // owner.name
    st.name = t[i].value();
    // The arguments are the text inside the outermost parentheses, up to the end if ")" is
    // missing; without parentheses the expression stays empty.
    if (i + 1 < n && IsPunct(t[i + 1], "(")) {
      std::size_t close = n;
      int depth = 0;
      for (std::size_t k = i + 1; k < n; ++k) {
        if (IsPunct(t[k], "(")) ++depth;
        if (IsPunct(t[k], ")") && --depth == 0) {
          close = k;
          break;
        }
      }
      st.expression = Between(sql, t, i + 2, close);
    }
  } else if (IsWord(t[0], "CREATE") && n >= 3 && (IsWord(t[1], "PROCEDURE") || IsWord(t[1], "PROC"))) {
    st.kind = StatementKind::CreateProcedure;
    std::size_t i = 2;
    if (i + 2 < n && IsPunct(t[i + 1], ".")) i += 2;
    st.name = t[i].value();
    ++i;
    // At depth 1 the first token after "(" or a comma, skipping IN, OUT and INOUT, is a name; type
    // tokens are ignored, so "(IN a INT, b CHAR(10))" gives a and b, the 10 sitting at depth 2.
    if (i < n && IsPunct(t[i], "(")) {
      int depth = 0;
      bool expectName = true;
      for (; i < n; ++i) {
        if (IsPunct(t[i], "(")) {
          if (++depth == 1) expectName = true;
          continue;
        }
        if (IsPunct(t[i], ")")) {
          if (--depth == 0) {
            ++i;
            break;
          }
          continue;
        }
        if (depth == 1 && IsPunct(t[i], ",")) {
          expectName = true;
          continue;
        }
        if (depth == 1 && expectName) {
          if (IsWord(t[i], "IN") || IsWord(t[i], "OUT") || IsWord(t[i], "INOUT")) continue;
          st.parameters.push_back(t[i].value());
          expectName = false;
        }
      }
    }
    // The body runs from the first BEGIN after the parameters to the last END, so a RESULT(...)
    // clause is skipped; with no BEGIN the body stays empty, and with no END it runs to the end.
    std::size_t begin = n, end = n;
    for (std::size_t k = i; k < n; ++k)
      if (IsWord(t[k], "BEGIN")) {
        begin = k;
        break;
      }
    for (std::size_t k = n; k-- > begin;)
      if (IsWord(t[k], "END")) {
        end = k;
        break;
      }
    if (begin < n) st.body = Between(sql, t, begin + 1, end);
  }
  return st;
}

std::string RewriteForSqlite(std::string_view sql, const std::function<bool(const std::string&)>& isVariable,
                             const std::vector<std::string>& procedureParameters) {
  // All tokens, blanks included, are walked so the output keeps the original spacing and comments.
  const auto all = Tokenize(sql);
  std::string out;
  out.reserve(sql.size() + 16);
  // Index of the previous and next significant token, for context checks.
  auto prevSig = [&](std::size_t i) -> const Token* {
    while (i-- > 0)
      if (all[i].kind != Token::Blank) return &all[i];
    return nullptr;
  };
  auto nextSig = [&](std::size_t i) -> std::size_t {
    for (++i; i < all.size(); ++i)
      if (all[i].kind != Token::Blank) return i;
    return all.size();
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Token& tok = all[i];
    if (tok.kind == Token::Word) {
      const std::size_t n1 = nextSig(i);
      const std::size_t n2 = n1 < all.size() ? nextSig(n1) : all.size();
      const Token* before = prevSig(i);
      // A word right after "." is a column or member name and is never replaced.
      const bool qualified = before && IsPunct(*before, ".");
      // SYS.SYSTABLE
      if (IsWord(tok, "SYS") && n2 < all.size() && IsPunct(all[n1], ".") && IsWord(all[n2], "SYSTABLE")) {
        // The SYS, "." and SYSTABLE tokens, and any blanks between them, are replaced as a whole.
        out += "temp.rudoz_systable";
        i = n2;
        continue;
      }
      // convert(date, ...): the type name becomes a text argument.
      if (IsWord(tok, "CONVERT") && n2 < all.size() && IsPunct(all[n1], "(") && all[n2].kind == Token::Word) {
        // convert(date, x) becomes convert('date', x); any blanks between convert, "(" and the
        // type name are dropped.
        out += tok.text;
        out += "('";
        out += all[n2].text;
        out += "'";
        i = n2;
        continue;
      }
      // A word followed by "(" or "." is a function or a qualifier and is left alone.
      const bool called = n1 < all.size() && (IsPunct(all[n1], "(") || IsPunct(all[n1], "."));
      if (!qualified && !called) {
        const std::string word(tok.text);
        bool param = false;
        for (const auto& p : procedureParameters)
          if (EqualsIgnoreCase(p, word)) param = true;
        // Parameters match regardless of case and are checked before server variables, so a
        // parameter hides a variable of the same name.
        if (param) {
          out += ":" + platform::FoldCase(word);
          continue;
        }
        if (isVariable && isVariable(word)) {
          // Single quotes are doubled so the name stays a valid SQL string literal.
          std::string quoted;
          for (char c : word) {
            quoted += c;
            if (c == '\'') quoted += '\'';
          }
          out += "(SELECT value FROM temp.rudoz_variables WHERE name = '" + quoted + "' COLLATE NOCASE)";
          continue;
        }
      }
    }
    out += tok.text;
  }
  while (!out.empty() && (out.back() == ';' || std::isspace(static_cast<unsigned char>(out.back())))) out.pop_back();
  return out;
}

std::vector<std::string> SplitStatements(std::string_view body) {
  std::vector<std::string> out;
  const auto toks = Tokenize(body);
  std::size_t start = 0;
  int depth = 0;
  for (const Token& t : toks) {
    const std::size_t at = static_cast<std::size_t>(t.text.data() - body.data());
    if (IsPunct(t, "(")) ++depth;
    if (IsPunct(t, ")")) --depth;
    // Semicolons inside parentheses, strings or comments do not split; empty pieces are dropped,
    // so "a;;b" gives a and b.
    if (IsPunct(t, ";") && depth <= 0) {
      std::string s = Trim(body.substr(start, at - start));
      if (!s.empty()) out.push_back(s);
      start = at + 1;
    }
  }
  std::string s = Trim(body.substr(std::min(start, body.size())));
  if (!s.empty()) out.push_back(s);
  return out;
}

std::vector<std::string> SelectListItems(std::string_view sql) {
  const auto t = Significant(sql);
  std::vector<std::string> items;
  if (t.empty() || !IsWord(t[0], "SELECT")) return items;
  std::size_t i = 1;
  if (i < t.size() && (IsWord(t[i], "DISTINCT") || IsWord(t[i], "ALL"))) ++i;
  // TOP skips itself and its count.
  if (i + 1 < t.size() && IsWord(t[i], "TOP")) i += 2;
  std::size_t start = i;
  int depth = 0;
  // The loop runs to t.size() inclusive so that the last item is flushed at the end.
  for (; i <= t.size(); ++i) {
    const bool end = i == t.size();
    if (!end && IsPunct(t[i], "(")) ++depth;
    if (!end && IsPunct(t[i], ")")) --depth;
    const bool stop = end || (depth == 0 && (IsWord(t[i], "FROM") || IsWord(t[i], "INTO") || IsWord(t[i], "WHERE") ||
                                             IsWord(t[i], "UNION") || IsWord(t[i], "ORDER") || IsWord(t[i], "GROUP")));
    if (stop || (depth == 0 && IsPunct(t[i], ","))) {
      // Cut a trailing "AS alias".
      std::size_t e = i;
      // The last AS in the item is cut, so "cast(x AS int) AS c" gives "cast(x AS int)".
      for (std::size_t k = start; k < i; ++k)
        if (IsWord(t[k], "AS")) e = k;
      items.push_back(Between(sql, t, start, e));
      start = i + 1;
      if (stop) break;
    }
  }
  return items;
}

std::string WithRowId(std::string_view sql, std::string_view alias) {
  const auto all = Tokenize(sql);
  std::size_t i = 0;
  while (i < all.size() && all[i].kind == Token::Blank) ++i;
  if (i >= all.size() || !IsWord(all[i], "SELECT")) return {};
  std::size_t j = i + 1;
  while (j < all.size() && all[j].kind == Token::Blank) ++j;
  // TOP and ALL also return empty, besides DISTINCT.
  if (j < all.size() && (IsWord(all[j], "DISTINCT") || IsWord(all[j], "TOP") || IsWord(all[j], "ALL"))) return {};
  const std::size_t at = static_cast<std::size_t>(all[i].text.data() - sql.data()) + all[i].text.size();
  // "SELECT a FROM t" with alias r gives "SELECT _rowid_ AS r, a FROM t".
  return std::string(sql.substr(0, at)) + " _rowid_ AS " + std::string(alias) + "," + std::string(sql.substr(at));
}

}  // namespace rudoz::dbengine
