/*
 * Checks the pure string helpers that turn login settings into the client library's parameter
 * strings. DatabaseNameFromFile derives a database name from a file path. That name fills the dbn
 * part and stands in for a blank engine name. ConnectionString, ServerStartString and
 * DatabaseStartString join the non-empty name=value parts with semicolons. QuoteParameterValue
 * puts braces around values that would break that syntax, and EngineNameForPing takes the engine
 * back out of a finished string.
 */
#include "nativedb/connection_strings.h"

#include <gtest/gtest.h>

namespace rudoz::nativedb {
namespace {

struct NameCase {
  const char* database;
  const char* name;
};

class DatabaseName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DatabaseName, FollowsThePathRules) {
  EXPECT_EQ(DatabaseNameFromFile(GetParam().database), GetParam().name) << GetParam().database;
}

// A drive, UNC prefix, dot, root backslash or forward-slash root lets the directory be cut off.
// The last extension is then dropped, so Shop.old.db gives Shop.old. A path ending in a separator,
// or an empty input, gives an empty name.
INSTANTIATE_TEST_SUITE_P(
    Paths, DatabaseName,
    ::testing::Values(NameCase{"C:\\Data\\Shop.db", "Shop"}, NameCase{"c:Shop.db", "Shop"},
                      NameCase{"\\\\SERVER1\\share\\Data\\Shop.db", "Shop"}, NameCase{"..\\data\\Shop.db", "Shop"},
                      NameCase{".\\Shop.db", "Shop"}, NameCase{"\\Shop.db", "Shop"}, NameCase{"/srv/Shop.db", "Shop"},
                      NameCase{"Shop", "Shop"}, NameCase{"Shop.db", "Shop"},
                      // Relative paths without a leading marker are taken whole.
                      NameCase{"data\\Shop.db", "data\\Shop"}, NameCase{"my.data\\Shop", "my.data\\Shop"},
                      NameCase{"C:\\Data\\Shop.old.db", "Shop.old"}, NameCase{"C:\\Data\\", ""}, NameCase{"", ""}));

// The LoginParams fields here are, in order: engine, database file, user, password, client
// parameters and server parameters, as the expected strings show.
struct StringCase {
  LoginParams login;
  int interfaceVersion;
  const char* connection;
  const char* serverStart;
  const char* databaseStart;
};

class ParameterStrings : public ::testing::TestWithParam<StringCase> {};

TEST_P(ParameterStrings, JoinTheNonEmptyParts) {
  const StringCase& c = GetParam();
  EXPECT_EQ(ConnectionString(c.login), c.connection);
  EXPECT_EQ(ServerStartString(c.login, c.interfaceVersion), c.serverStart);
  EXPECT_EQ(DatabaseStartString(c.login), c.databaseStart);
}

// The connection string runs eng, client parameters, dbn, uid, pwd. In these cases the server
// start string at interface 9 or 6 matches the database start string (eng, dbf, dbn). At interface
// 5 it is the server parameters followed by eng alone.
INSTANTIATE_TEST_SUITE_P(
    Logins, ParameterStrings,
    ::testing::Values(StringCase{{"SHOP", "C:\\Data\\Shop.db", "dba", "", "links=tcpip", ""},
                                 9,
                                 "eng=SHOP;links=tcpip;dbn=Shop;uid=dba",
                                 "eng=SHOP;dbf=C:\\Data\\Shop.db;dbn=Shop",
                                 "eng=SHOP;dbf=C:\\Data\\Shop.db;dbn=Shop"},
                      StringCase{{"SHOP", "C:\\Data\\Shop.db", "dba", "sql", "links=tcpip", "-c 8m"},
                                 5,
                                 "eng=SHOP;links=tcpip;dbn=Shop;uid=dba;pwd=sql",
                                 "-c 8m;eng=SHOP",
                                 "eng=SHOP;dbf=C:\\Data\\Shop.db;dbn=Shop"},
                      // No engine name: the database name stands in; blank user and password leave no parts.
                      StringCase{{"  ", "..\\data\\Shop.db", " ", "", "", ""},
                                 6,
                                 "eng=Shop;dbn=Shop",
                                 "eng=Shop;dbf=..\\data\\Shop.db;dbn=Shop",
                                 "eng=Shop;dbf=..\\data\\Shop.db;dbn=Shop"},
                      // No client parameters and no engine at all: no leading separator.
                      StringCase{{"", "", "dba", "sql", "", ""}, 9, "uid=dba;pwd=sql", "", ""},
                      // The untrimmed value is what goes in.
                      StringCase{{" E1 ", "Shop", "", "", " links=shmem ", ""},
                                 9,
                                 "eng= E1 ; links=shmem ;dbn=Shop",
                                 "eng= E1 ;dbf=Shop;dbn=Shop",
                                 "eng= E1 ;dbf=Shop;dbn=Shop"},
                      // A value holding the syntax's own characters goes in braces and cannot end its part.
                      StringCase{{"Shop;uid=x", "C:\\Da;ta\\Sh}op.db", "dba", "p;w", "", ""},
                                 9,
                                 "eng={Shop;uid=x};dbn={Sh}}op};uid=dba;pwd={p;w}",
                                 "eng={Shop;uid=x};dbf={C:\\Da;ta\\Sh}}op.db};dbn={Sh}}op}",
                                 "eng={Shop;uid=x};dbf={C:\\Da;ta\\Sh}}op.db};dbn={Sh}}op}"}));

// Braces are added when a value holds ; = { } ' " a tab or NUL, but not for spaces alone. Inside
// the braces only a closing brace is doubled, so a} becomes {a}}}.
TEST(ParameterValues, OnlyValuesWithTheSyntaxCharactersGoInBraces) {
  struct {
    std::string value, quoted;
  } cases[] = {
      {"KVPR5SERVER1        Shop", "KVPR5SERVER1        Shop"},
      {"C:\\Data\\Shop.db", "C:\\Data\\Shop.db"},
      {"a;b", "{a;b}"},
      {"a=b", "{a=b}"},
      {"{a", "{{a}"},
      {"a}", "{a}}}"},
      {"it's", "{it's}"},
      {"say \"x\"", "{say \"x\"}"},
      {"tab\there", "{tab\there}"},
      {std::string("nul\0x", 5), std::string("{nul\0x}", 7)},
  };
  // The case with an embedded NUL is built with explicit lengths so that the byte stays part of
  // the string.
  for (const auto& c : cases) EXPECT_EQ(QuoteParameterValue(c.value), c.quoted) << c.value;
}

// The eng key matches in any letter case and in any position, and its value runs to the next
// semicolon or the end. A string without an eng part, here a bare name or empty, is returned
// whole.
TEST(PingEngineName, TakesTheEngineOrTheWholeString) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"eng=SHOP;links=tcpip", "SHOP"},
               {"links=tcpip;ENG=Shop Server;uid=dba", "Shop Server"},
               {"uid=dba;Eng=last", "last"},
               {"SHOP", "SHOP"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(EngineNameForPing(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace rudoz::nativedb
