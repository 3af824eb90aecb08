// The parsers of outside input on both sides: connection strings and link lists (library), the
// framed protocol (both), and the engine's dialect classification.
#include <gtest/gtest.h>

#include "dbengine/sql_dialect.h"
#include "dblib/connect_string.h"
#include "dbwire/wire.h"

namespace rudoz::testing {
namespace {

// A key is matched in any letter case and under its aliases: "EngineName" is stored as "eng",
// "commlinks" as "links", and "UserID" clashes with "uid". Inside braces "}}" stands for one "}",
// so "{a;b}}c}" yields "a;b}c". Spaces around keys and values are trimmed and empty segments such
// as ";;" are skipped.
TEST(ConnectString, KeysIgnoreCaseBracesQuoteAndDuplicatesOrUnknownKeysAreRefused) {
  // key and value are checked only when ok is true, and error only when it is false.
  struct Case {
    const char* text;
    bool ok;
    const char* key;
    const char* value;
    const char* error;
  } cases[] = {
      {"eng=SHOP;uid=dba", true, "eng", "SHOP", ""},
      {"EngineName=SHOP", true, "eng", "SHOP", ""},
      {"PWD={a;b}}c}", true, "pwd", "a;b}c", ""},
      {"pwd={}", true, "pwd", "", ""},
      {"  uid = dba  ;;", true, "uid", "dba", ""},
      {"commlinks=tcpip{host=server;to=5;verify=no};cs=cp1252", true, "links", "tcpip{host=server;to=5;verify=no}", ""},
      {"links=tcpip{host={a;uid=x}}};to=5};uid=dba", true, "links", "tcpip{host={a;uid=x}}};to=5}", ""},
      {"uid=a;UID=b", false, "", "", "duplicate connection parameter"},
      {"uid=a;UserID=b", false, "", "", "duplicate connection parameter"},
      {"colour=blue", false, "", "", "unknown connection parameter 'colour'"},
      {"pwd={open", false, "", "", "missing '}' in the value of 'pwd'"},
      {"links=tcpip{host=a", false, "", "", "missing '}' in the value of 'links'"},
      {"uid", false, "", "", "missing '=' after 'uid'"},
      {"pwd={a}b", false, "", "", "text after the braced value of 'pwd'"},
  };
  for (const auto& c : cases) {
    dblib::ConnectParams params;
    std::string error;
    EXPECT_EQ(dblib::ParseConnectString(c.text, params, error), c.ok) << c.text;
    if (c.ok) {
      // Values are looked up under the short key, so "EngineName=SHOP" is checked through "eng".
      EXPECT_EQ(params.GetOr(c.key), c.value) << c.text;
    } else {
      EXPECT_EQ(error, c.error) << c.text;
    }
  }
}

// Links are separated by commas. Link names and their parameter keys come back lowercased, so
// "TCPIP{HOST=...}" is read as "tcpip" with a "host" parameter.
TEST(ConnectString, LinkListsCarryTheirOwnParameters) {
  std::vector<dblib::Link> links;
  std::string error;
  ASSERT_TRUE(dblib::ParseLinks("shmem,TCPIP{HOST=localhost;to=7}", links, error)) << error;
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].name, "shmem");
  EXPECT_EQ(links[1].name, "tcpip");
  EXPECT_EQ(links[1].params.at("host"), "localhost");
  EXPECT_EQ(links[1].params.at("to"), "7");
  links.clear();
  // A braced host keeps its ";", "=" and "}" to itself.
  ASSERT_TRUE(dblib::ParseLinks("tcpip{host={a;to=1}}b};to=7}", links, error)) << error;
  ASSERT_EQ(links.size(), 1u);
  // "{a;to=1}}b}" decodes to "a;to=1}b". The inner "to=1" stays part of the host, so "to" is the 7
  // that follows.
  EXPECT_EQ(links[0].params.at("host"), "a;to=1}b");
  EXPECT_EQ(links[0].params.at("to"), "7");
  links.clear();
  // A key repeated inside one link's braces is refused with the same message as a repeat in the
  // connection string.
  EXPECT_FALSE(dblib::ParseLinks("tcpip{host=a;host=b}", links, error));
  EXPECT_EQ(error, "duplicate connection parameter");
}

// Each request is encoded and its header decoded. The header's length plus kFrameHeaderSize must
// equal the frame size. The payload must decode, re-encode to the identical frame, and be refused
// when cut short at any length.
TEST(Wire, EveryRequestSurvivesTheRoundTripAndEveryTruncationIsRefused) {
  using namespace dbwire;
  std::vector<Request> requests = {
      {Msg::Connect, ConnectReq{"/ws", "SHOP", "Shop", "dba", "pw", "con"}},
      {Msg::Prepare, PrepareReq{"select 1"}},
      {Msg::Execute,
       ExecuteReq{3,
                  {Value::MakeInt(-5), Value::MakeReal(2.5), Value::MakeText("x"),
                   Value::MakeBlob(std::string("\0\1", 2)), Value::MakeNull(), Value::MakeVariable("blobparam1")}}},
      {Msg::Open, OpenReq{"NDB-1", 4, {}, 1, 0x1040}},
      {Msg::Fetch, FetchReq{"NDB-1", 2, -25, 25}},
      {Msg::Cancel, CancelReq{9, 0x1234567890ull}},
      {Msg::Commit, EmptyReq{}},
      {Msg::Update, UpdateReq{"c", {"a", "b"}, {Value::MakeInt(1), Value::MakeNull()}}},
  };
  for (const Request& r : requests) {
    const std::string frame = EncodeRequest(r);
    const auto header = DecodeHeader({reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()});
    ASSERT_TRUE(header);
    ASSERT_EQ(header->length + kFrameHeaderSize, frame.size());
    const auto* payload = reinterpret_cast<const std::uint8_t*>(frame.data()) + kFrameHeaderSize;
    std::string error;
    const auto back = DecodeRequest(header->type, {payload, header->length}, error);
    ASSERT_TRUE(back) << MsgName(header->type) << ": " << error;
    // Comparing the re-encoded bytes with the frame shows decoding kept everything the encoder
    // wrote.
    EXPECT_EQ(EncodeRequest(*back), frame);
    // cut runs from 0 to length - 1, so the empty payload and every prefix missing at least one
    // byte are tried.
    for (std::uint32_t cut = 0; cut < header->length; ++cut)
      EXPECT_FALSE(DecodeRequest(header->type, {payload, cut}, error)) << MsgName(header->type) << " cut at " << cut;
  }
  std::string error;
  const std::uint8_t extra[] = {0, 0, 0, 0, 0};  // an empty sql text and one byte too many
  // The decoder must consume the payload exactly, so one spare byte after a complete message is an
  // error.
  EXPECT_FALSE(DecodeRequest(static_cast<std::uint8_t>(Msg::Prepare), extra, error));
  EXPECT_EQ(error, "bytes left after the message");
  const std::uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0x7F};  // a list count far beyond the message
  EXPECT_FALSE(DecodeRequest(static_cast<std::uint8_t>(Msg::Execute), {huge, 4}, error));
  // An unknown type byte is refused before any payload is read; here the payload is empty.
  EXPECT_FALSE(DecodeRequest(200, {}, error));
  EXPECT_EQ(error, "unknown request type");
}

// A schema prefix such as "PUBLIC." or "dba." is dropped from the name. Quotes are removed from an
// option's value ('ON' gives ON) but kept in a variable's expression. A semicolon inside quotes
// does not end anything. "set" inside a string literal leaves a plain Sql statement, and text
// holding only a comment is Empty.
TEST(Dialect, StatementsTheEngineHandlesItselfAreRecognised) {
  using dbengine::StatementKind;
  struct Case {
    const char* sql;
    StatementKind kind;
    const char* name;
    const char* expression;
  } cases[] = {
      {"create variable blobparam1 long binary", StatementKind::CreateVariable, "blobparam1", "long binary"},
      {"set blobparam1=''", StatementKind::SetVariable, "blobparam1", "''"},
      {"set blobparam1=blobparam1 || :blob_host", StatementKind::SetVariable, "blobparam1", "blobparam1 || :blob_host"},
      {"drop variable blobparam1", StatementKind::DropVariable, "blobparam1", ""},
      {"SET TEMPORARY OPTION PUBLIC.isolation_level = 1", StatementKind::SetOption, "isolation_level", "1"},
      {"set option row_counts = 'ON'", StatementKind::SetOption, "row_counts", "ON"},
      {"call dba.two_sets(1, 'a;b')", StatementKind::Call, "two_sets", "1, 'a;b'"},
      {"message 'x' type status to client", StatementKind::Message, "", "'x'"},
      {"select 'set x = 1' from dummy", StatementKind::Sql, "", ""},
      {"  -- nothing\n ", StatementKind::Empty, "", ""},
  };
  for (const auto& c : cases) {
    const auto st = dbengine::Classify(c.sql);
    EXPECT_EQ(st.kind, c.kind) << c.sql;
    EXPECT_EQ(st.name, c.name) << c.sql;
    EXPECT_EQ(st.expression, c.expression) << c.sql;
  }
  // The parameter list yields only names, without the "in" mode or the types. SplitStatements cuts
  // the body at semicolons and trims each statement.
  const auto proc = dbengine::Classify("create procedure p(in a int, b varchar(10)) begin select a; select b; end");
  EXPECT_EQ(proc.kind, StatementKind::CreateProcedure);
  EXPECT_EQ(proc.parameters, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(dbengine::SplitStatements(proc.body), (std::vector<std::string>{"select a", "select b"}));
}

TEST(Dialect, RewritesLeaveQuotedTextAlone) {
  // With no name counted as a variable, only the table reference and convert are rewritten.
  const auto none = [](const std::string&) { return false; };
  // The catalog table outside quotes becomes temp.rudoz_systable, while the same text inside the
  // literal is left as it was.
  EXPECT_EQ(dbengine::RewriteForSqlite("select table_name from SYS.SYSTABLE where table_name='SYS.SYSTABLE'", none),
            "select table_name from temp.rudoz_systable where table_name='SYS.SYSTABLE'");
  // convert's type argument is turned into a string literal.
  EXPECT_EQ(dbengine::RewriteForSqlite("select convert(date, '12/31/2008', 101)", none),
            "select convert('date', '12/31/2008', 101)");
  const auto isV = [](const std::string& n) { return n == "v"; };
  // Only the bare v is replaced by a lookup in temp.rudoz_variables, matched without regard to
  // case. The quoted 'v' and the qualified t.v stay as they are.
  EXPECT_EQ(dbengine::RewriteForSqlite("select v, 'v', t.v from t", isV),
            "select (SELECT value FROM temp.rudoz_variables WHERE name = 'v' COLLATE NOCASE), 'v', t.v from t");
}

}  // namespace
}  // namespace rudoz::testing
