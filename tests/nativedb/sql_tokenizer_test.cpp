/*
 * Checks the SQL tokenizer from two sides: TableNameFromSql, driven by a table of queries and the
 * names expected from them, and SqlTokenizer itself, whose tokens the helper All gathers until the
 * End token. The table cases show that quoted text, comments and string literals never yield a
 * false FROM, that dotted parts are joined, and that a subquery or a missing name gives an empty
 * string. The token tests pin the kind of every token in one statement and how two-word keywords
 * are joined into a single token.
 */
#include "nativedb/sql_tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace rudoz::nativedb {
namespace {

// One query and the table name expected from it; an empty expected name means no table is found.
struct TableCase {
  const char* sql;
  const char* table;
};

class TableName : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableName, IsTheFirstNameAfterFrom) { EXPECT_EQ(TableNameFromSql(GetParam().sql), GetParam().table); }

// Quoted names lose their quotes and a doubled quote inside becomes one. Spaces and comments
// around a dot are dropped, and a trailing dot or a comma before the name is skipped. An
// unterminated quote gives the rest of the text, and fromage is not taken for FROM.
INSTANTIATE_TEST_SUITE_P(
    Queries, TableName,
    ::testing::Values(TableCase{"select * from Customers", "Customers"},
                      TableCase{"SELECT a, b FROM dba.Items WHERE a=1", "dba.Items"},
                      TableCase{"select a from \"My Table\" order by a", "My Table"},
                      TableCase{"select a from `owner`.`tab` t", "owner.tab"},
                      TableCase{"select 'x from y' from Real", "Real"},
                      TableCase{"select a /* from Fake */ from\n\tReal", "Real"},
                      TableCase{"select a -- from Fake\nfrom Real", "Real"},
                      TableCase{"select distinct a from, Items", "Items"}, TableCase{"select a from Items.", "Items"},
                      TableCase{"select a from dba . /* c */ Items", "dba.Items"},
                      TableCase{"Select a From \"a\"\"b\"", "a\"b"}, TableCase{"select count(*) from (select 1)", ""},
                      TableCase{"select 1", ""}, TableCase{"", ""}, TableCase{"select a from", ""},
                      TableCase{"select fromage from Cheese", "Cheese"},
                      TableCase{"select a from 'unterminated", "unterminated"}, TableCase{"select x:=1 from T", "T"}));

// Collects every token before End, which is left out; comment tokens are kept, so they show up in
// the result.
std::vector<SqlToken> All(std::string_view sql) {
  std::vector<SqlToken> out;
  SqlTokenizer t(sql);
  for (SqlToken tok = t.Next(); tok.kind != SqlTokenKind::End; tok = t.Next()) out.push_back(tok);
  return out;
}

TEST(SqlTokenizer, ReadsEveryKindOfToken) {
  // The colon of :p comes out as a Symbol followed by the Name p, while := is a single Assign
  // token; both comments are returned as Comment tokens.
  auto toks = All("SELECT a.b, 12.5e3 FROM t WHERE x<>1 AND y>=:p OR z:=2 /*c*/ --d\n");
  std::vector<SqlTokenKind> kinds;
  for (const auto& t : toks) kinds.push_back(t.kind);
  using K = SqlTokenKind;
  std::vector<SqlTokenKind> want = {K::Keyword, K::Name,     K::Dot,     K::Name,     K::Number,  K::Keyword,
                                    K::Name,    K::Keyword,  K::Name,    K::Operator, K::Number,  K::Keyword,
                                    K::Name,    K::Operator, K::Symbol,  K::Name,     K::Keyword, K::Name,
                                    K::Assign,  K::Number,   K::Comment, K::Comment};
  EXPECT_EQ(kinds, want);
  // Index 4 is the number after a.b, which spans three tokens.
  EXPECT_EQ(toks[4].text, "12.5e3");
  EXPECT_EQ(toks[9].text, "<>");
  EXPECT_EQ(toks[13].text, ">=");
}

TEST(SqlTokenizer, RecognisesTheTwoWordKeywordsIgnoringCase) {
  struct {
    const char* sql;
    SqlKeyword keyword;
    const char* text;
  } cases[] = {{"group  by", SqlKeyword::GroupBy, "group  by"},
               {"Order\nBy", SqlKeyword::OrderBy, "Order\nBy"},
               {"for update", SqlKeyword::ForUpdate, "for update"},
               {"is null", SqlKeyword::IsNull, "is null"},
               {"IS NOT NULL", SqlKeyword::IsNotNull, "IS NOT NULL"},
               {"ascending", SqlKeyword::Ascending, "ascending"},
               {"Like", SqlKeyword::Like, "Like"},
               {"plan", SqlKeyword::Plan, "plan"}};
  // Each two-word keyword comes back as one token whose text keeps the original case and spacing,
  // a newline included.
  for (const auto& c : cases) {
    auto toks = All(c.sql);
    ASSERT_EQ(toks.size(), 1u) << c.sql;
    EXPECT_EQ(toks[0].kind, SqlTokenKind::Keyword) << c.sql;
    EXPECT_EQ(toks[0].keyword, c.keyword) << c.sql;
    EXPECT_EQ(toks[0].text, c.text);
  }
  // Without their second word they are names.
  auto toks = All("group is not byx");
  // byx is not by, and the word after is not is not null, so each of the four words stays its own
  // token.
  ASSERT_EQ(toks.size(), 4u);
  EXPECT_EQ(toks[0].kind, SqlTokenKind::Name);
  EXPECT_EQ(toks[1].kind, SqlTokenKind::Name);
  EXPECT_EQ(toks[1].text, "is");
  EXPECT_EQ(toks[2].kind, SqlTokenKind::Name);
}

}  // namespace
}  // namespace rudoz::nativedb
