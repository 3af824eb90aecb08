/*
 * Tests reading the database config file. ExtractVersionBlock keeps only the version block for a
 * generation: 5 reads block 008, 2 reads block 005, and 1 keeps unblocked lines.
 * ClassifyConfigLine labels each line as a section header or none. ReadDatabaseConfig then fills
 * the list of database files from [Run] and fills the timeout, debug and port settings, applying
 * defaults and limits. Files are placed through WorkstationBuilder, and a locked ini is retried
 * with pauses that PauseRecorder records.
 */
#include "dblog/database_config.h"

#include <gtest/gtest.h>

#include "dblog/company_names.h"
#include "pause_recorder.h"
#include "support/workstation_builder.h"

namespace rudoz {
namespace {

using testing::PauseRecorder;
using testing::ScopedWorkstation;
using testing::WorkstationBuilder;

constexpr const char* kIni =
    "C:\\Documents and Settings\\All Users\\Application Data\\Norvex\\Ledgerwell Point of Sale 8.0\\Ini\\KVDBX.ini";
constexpr const char* kShop = "C:\\Data\\Shop\\shop.db";
constexpr const char* kSample = "C:\\Data\\Practice\\Sample\\sample.db";

// Wraps a body in the 008 markers with CRLF endings, which is the block that generation 5 reads.
std::string Block8(const std::string& body) {
  return "<START VERSION 008 BLOCK>\r\n" + body + "<END VERSION 008 BLOCK>\r\n";
}

// The cases show the match is case-insensitive, can sit anywhere in the line, and needs the exact
// bracketed name. When a line holds two names, the order of the section table decides rather than
// position, and a doubled space matches nothing.
TEST(ClassifyConfigLine, FirstSectionNameContainedDecides) {
  struct Case {
    const char* line;
    TDBConfigSection code;
  } const cases[] = {
      {"[Run]", dcsRun},
      {"[run]", dcsRun},
      {"  text [RUN] more", dcsRun},
      {"[TimeOut]", dcsTimeOut},
      {"[PollTimeOut]", dcsPollTimeOut},
      {"[Debug]", dcsDebug},
      {"[data port]", dcsDataPort},
      {"[Practice Port]", dcsPracticePort},
      {"[Practice Port][Run]", dcsRun},  // table order, not position, decides
      {"[Data  Port]", dcsNone},
      {"Run", dcsNone},
      {"   ", dcsNone},
      {"", dcsNone},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyConfigLine(c.line), c.code) << c.line;
}

// The list is rewritten in place to the lines strictly between the START and END markers. Blank
// lines are dropped, markers match in any case but not with leading blanks, and END before START
// leaves nothing.
TEST(ExtractVersionBlock, KeepsOnlyTheLinesOfTheBlock) {
  struct Case {
    const char* name;
    TStringList lines;
    int generation;
    TStringList expected;
  } const cases[] = {
      {"block among others",
       {"<START VERSION 007 BLOCK>", "[Run]", "v7.db", "<END VERSION 007 BLOCK>", "<start version 008 block>", "[Run]",
        "", "v8.db", "<END VERSION 008 BLOCK>", "after"},
       5,
       {"[Run]", "v8.db"}},
      {"markers reversed", {"<END VERSION 008 BLOCK>", "[Run]", "x.db", "<START VERSION 008 BLOCK>"}, 5, {}},
      {"only a version 7 block", {"<START VERSION 007 BLOCK>", "[Run]", "x.db", "<END VERSION 007 BLOCK>"}, 5, {}},
      {"blanks around a marker", {" <START VERSION 008 BLOCK>", "[Run]", "<END VERSION 008 BLOCK>"}, 5, {}},
      {"generation 1 without block keeps its lines", {"[Run]", "old.db"}, 1, {"[Run]", "old.db"}},
      {"generation 2 block number 5",
       {"<START VERSION 005 BLOCK>", "[Debug]", "<END VERSION 005 BLOCK>"},
       2,
       {"[Debug]"}},
      {"unknown generation", {"[Run]"}, 9, {}},
  };
  for (const auto& c : cases) {
    // Copied because the cases are const and the function rewrites its argument.
    TStringList lines = c.lines;
    ExtractVersionBlock(lines, c.generation);
    EXPECT_EQ(lines, c.expected) << c.name;
  }
}

// Read places the ini and both database files, then creates the workstation, and passes generation
// 5.
class ReadDatabaseConfigTest : public ::testing::Test {
 protected:
  bool Read(const std::string& content, bool keepMissing = false) {
    b_.File(kIni, content).File(kShop).File(kSample);
    ws_ = std::make_unique<ScopedWorkstation>(b_);
    return ReadDatabaseConfig(kIni, files_, 5, keepMissing, settings_);
  }
  WorkstationBuilder b_;
  std::unique_ptr<ScopedWorkstation> ws_;
  // Starts non-empty so each test shows that the read clears the list before filling it.
  TStringList files_{"stale"};
  TDatabaseConfigSettings settings_;
};

// Traced: sample.db is trimmed of its spaces and kept, gone.db is dropped because no such file
// exists, and shop.db is kept, so file order is preserved. The pick then gives shop.db, named
// "Shop".
TEST_F(ReadDatabaseConfigTest, ListsExistingDatabaseFilesInFileOrder) {
  ASSERT_TRUE(
      Read(Block8(std::string("[Run]\r\n  ") + kSample + "  \r\nC:\\Data\\Gone\\gone.db\r\n" + kShop + "\r\n")));
  EXPECT_EQ(files_, (TStringList{kSample, kShop}));
  EXPECT_EQ(PickCompanyDatabase(files_, false), kShop);
  EXPECT_EQ(CompanyDataNameFromPath(PickCompanyDatabase(files_, false)), "Shop");
}

TEST_F(ReadDatabaseConfigTest, KeepMissingKeepsEveryPath) {
  ASSERT_TRUE(Read(Block8("[Run]\r\nC:\\Data\\Gone\\gone.db\r\n"), true));
  EXPECT_EQ(files_, TStringList{"C:\\Data\\Gone\\gone.db"});
}

TEST_F(ReadDatabaseConfigTest, ProductionPickedWhateverTheOrder) {
  // Both orders are tried so the pick depends on the path and not on position. Here the read uses
  // the overload without settings.
  for (const auto& body : {std::string("[Run]\r\n") + kShop + "\r\n" + kSample + "\r\n",
                           std::string("[Run]\r\n") + kSample + "\r\n" + kShop + "\r\n"}) {
    TStringList files;
    WorkstationBuilder b;
    b.File(kIni, Block8(body)).File(kShop).File(kSample);
    ScopedWorkstation ws(b);
    ASSERT_TRUE(ReadDatabaseConfig(kIni, files, 5, false));
    EXPECT_EQ(PickCompanyDatabase(files, false), kShop);
    EXPECT_EQ(PickCompanyDatabase(files, true), kSample);
  }
}

TEST_F(ReadDatabaseConfigTest, OnlyPracticeDataPicksNothing) {
  ASSERT_TRUE(Read(Block8(std::string("[Run]\r\n") + kSample + "\r\n")));
  EXPECT_EQ(PickCompanyDatabase(files_, false), "");
}

TEST_F(ReadDatabaseConfigTest, SectionsInOtherCaseOrWithTextAround) {
  ASSERT_TRUE(Read(Block8(std::string("Databases: [run] follow\r\n") + kShop + "\r\n")));
  EXPECT_EQ(files_, TStringList{kShop});
}

// A path before any section header belongs to no section, and the empty [Debug] section adds
// nothing.
TEST_F(ReadDatabaseConfigTest, ValuesBeforeTheFirstSectionAreIgnored) {
  ASSERT_TRUE(Read(Block8(std::string(kShop) + "\r\n[Debug]\r\n")));
  EXPECT_TRUE(files_.empty());
}

// Both cases still return true: reversed 008 markers, and a 007 block alone, each read as an empty
// config.
TEST_F(ReadDatabaseConfigTest, MarkersReversedOrOtherVersionGiveNoFiles) {
  ASSERT_TRUE(Read(std::string("<END VERSION 008 BLOCK>\r\n[Run]\r\n") + kShop + "\r\n<START VERSION 008 BLOCK>\r\n"));
  EXPECT_TRUE(files_.empty());
  TStringList files{"x"};
  WorkstationBuilder b;
  b.File(kIni, std::string("<START VERSION 007 BLOCK>\r\n[Run]\r\n") + kShop + "\r\n<END VERSION 007 BLOCK>\r\n")
      .File(kShop);
  ScopedWorkstation ws(b);
  ASSERT_TRUE(ReadDatabaseConfig(kIni, files, 5, false));
  EXPECT_TRUE(files.empty());
}

// TimeOut 20 reads back as 100 and PollTimeOut 500 as 1000, so low values are replaced. "yes" sets
// Debug, and the unparsable practice port keeps its default 46211.
TEST_F(ReadDatabaseConfigTest, SettingsAndTheirRules) {
  ASSERT_TRUE(
      Read(Block8("[TimeOut]\r\n20\r\n[PollTimeOut]\r\n500\r\n[Debug]\r\nyes\r\n[Data Port]\r\n47000\r\n"
                  "[Practice Port]\r\nabc\r\n")));
  EXPECT_EQ(settings_.TimeOut, 100);
  EXPECT_EQ(settings_.PollTimeOut, 1000);
  EXPECT_TRUE(settings_.Debug);
  EXPECT_EQ(settings_.DataPort, 47000);
  EXPECT_EQ(settings_.PracticePort, 46211);
}

// The last value line in a section wins, so 200 then 75 gives 75 and 1 then "no" clears Debug.
// "lots" and "x" fall back to the defaults 5000 and 46210.
TEST_F(ReadDatabaseConfigTest, LastLineWinsAndNumbersThatDoNotParseFallBack) {
  ASSERT_TRUE(
      Read(Block8("[TimeOut]\r\n200\r\n75\r\n[PollTimeOut]\r\nlots\r\n[Debug]\r\n1\r\nno\r\n[Data Port]\r\nx\r\n")));
  EXPECT_EQ(settings_.TimeOut, 75);
  EXPECT_EQ(settings_.PollTimeOut, 5000);
  EXPECT_FALSE(settings_.Debug);
  EXPECT_EQ(settings_.DataPort, 46210);
}

// A missing ini counts as success: the list is cleared and every setting is reset, which
// overwrites the TimeOut of 1. An empty path also succeeds.
TEST(ReadDatabaseConfig, MissingFileIsSuccessWithDefaults) {
  WorkstationBuilder b;
  ScopedWorkstation ws(b);
  TStringList files{"stale"};
  TDatabaseConfigSettings s;
  s.TimeOut = 1;
  EXPECT_TRUE(ReadDatabaseConfig(kIni, files, 5, false, s));
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(s.TimeOut, 100);
  EXPECT_EQ(s.PollTimeOut, 5000);
  EXPECT_EQ(s.DataPort, 46210);
  EXPECT_EQ(s.PracticePort, 46211);
  EXPECT_TRUE(ReadDatabaseConfig("", files, 5, false));
}

TEST(ReadDatabaseConfig, LockedFileCannotBeLoaded) {
  WorkstationBuilder b;
  // The ini path is listed under [Locks] in the workstation ini, so every attempt to open it
  // fails.
  b.File(kIni, Block8(std::string("[Run]\r\n") + kShop + "\r\n")).File(kShop).Ini(std::string("[Locks]\nl1=") + kIni);
  ScopedWorkstation ws(b);
  PauseRecorder recorder;
  TStringList files{"stale"};
  EXPECT_FALSE(ReadDatabaseConfig(kIni, files, 5, false));
  // The read gives up after 11 pauses of 100 ms each and returns false.
  EXPECT_EQ(recorder.pauses, std::vector<unsigned>(11, 100));
}

}  // namespace
}  // namespace rudoz
