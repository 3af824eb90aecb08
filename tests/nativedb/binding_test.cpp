/*
 * Tests the binding of TAsaSession and TAsaSQL against fake client libraries that FakeLibraryTest
 * installs; the fixture also records the calls each library receives. EnsureInterface loads the
 * library named by SetLibraryFile and SetLibraryPath. It then probes the interface version and
 * fills the compatibility area and the SQLCA, and statements bind their entries against the loaded
 * library. A failed load or initialisation must leave no handle, so the next EnsureInterface
 * starts over. Library changes are refused while connected, and UnloadInterface marks statements
 * so that they bind again.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_library.h"
#include "nativedb/asa_sql.h"
#include "nativedb/process_directory.h"

namespace rudoz::nativedb {
namespace {

using testing::FakeLibraryTest;
using testing::kProgramDir;

struct VersionCase {
  const char* fake;
  int version;
  int compatWord;  // what both compatibility pointers point to; 0: they stay null
};

class InterfaceVersion : public FakeLibraryTest, public ::testing::WithParamInterface<VersionCase> {};

// After EnsureInterface, the reported version, the two compatibility words and the zeroed reserved
// bytes are checked, together with the SQLCA header.
TEST_P(InterfaceVersion, IsDetectedAndSetsTheCompatibilityArea) {
  const VersionCase& c = GetParam();
  OpenWith(c.fake);
  TAsaSession s;
  s.SetLibraryFile("dblib10.dll");
  s.EnsureInterface();
  EXPECT_EQ(s.InterfaceVersion(), c.version);
  const auto& compat = s.CompatibilityArea();
  if (c.compatWord) {
    ASSERT_NE(compat.version_word_1, nullptr);
    ASSERT_NE(compat.version_word_2, nullptr);
    EXPECT_EQ(*compat.version_word_1, c.compatWord);
    EXPECT_EQ(*compat.version_word_2, c.compatWord);
  } else {
    EXPECT_EQ(compat.version_word_1, nullptr);
    EXPECT_EQ(compat.version_word_2, nullptr);
  }
  for (std::uint8_t b : compat.reserved) EXPECT_EQ(b, 0);
  EXPECT_STREQ(s.SQLCA().sqlcaid, "SQLCA");
  EXPECT_EQ(s.SQLCA().sqlcabc, 136);
  // The check is asked from 11 down and stops at the first version accepted.
  auto& st = State(s);
  std::vector<std::string> asked = CallsStartingWith(st, "db_version_check");
  std::vector<std::string> want;
  // Version 4 is never probed. Otherwise the probe runs from 11 down to the version found, but not
  // below 6. fakedb_v9 is asked 11, 10, 9. fakedb_v5 is asked 11 down to 6, and none of those is
  // accepted.
  if (c.version != 4)
    for (int v = 11; v >= std::max(c.version, 6); --v) want.push_back("db_version_check " + std::to_string(v));
  EXPECT_EQ(asked, want);
}

// Versions 4 and 5 both get compatibility word 4, version 6 gets 6, and versions 9 and 10 leave
// both pointers null.
INSTANTIATE_TEST_SUITE_P(Libraries, InterfaceVersion,
                         ::testing::Values(VersionCase{"fakedb_v4", 4, 4}, VersionCase{"fakedb_v5", 5, 4},
                                           VersionCase{"fakedb_v6", 6, 6}, VersionCase{"fakedb_v9", 9, 0},
                                           VersionCase{"fakedb_v10", 10, 0}));

// At interface 5 the compatibility area goes along with the prepare call, which the fake records
// as compat=4,4. The queued result describes one int column named ID, and the first value read
// back is 1.
TEST_F(FakeLibraryTest, OlderInterfacesPassTheCompatibilityAreaToStatementCalls) {
  OpenWith("fakedb_v5");
  TAsaSession s;
  Login(s);
  s.Connect();
  auto& st = State(s);
  st.results.push_back({{{static_cast<std::int16_t>(dbabi::DT_INT), 4, "ID"}}, 2});
  TAsaSQL q;
  q.SetSession(&s);
  ASSERT_TRUE(q.PrepareCursor("select ID from T"));
  EXPECT_TRUE(Called(st, "prepare 0 select ID from T"));
  EXPECT_TRUE(Called(st, "compat=4,4"));
  ASSERT_TRUE(q.OpenCursor());
  EXPECT_EQ(q.FieldValue(0).ToInt64(), 1);
}

// fakedb_noexplain lacks the explain entry, yet preparing and executing succeed. The missing
// required entry is bound to a stub that raises ENativeException, with error code 0, only when it
// is actually called.
TEST_F(FakeLibraryTest, AMissingRequiredEntryBindsToTheStubThatRaisesOnlyWhenCalled) {
  OpenWith("fakedb_noexplain");
  TAsaSession s;
  Login(s);
  s.Connect();
  TAsaSQL q;
  q.SetSession(&s);
  ASSERT_TRUE(q.PrepareStatement("update T set a=1"));
  ASSERT_TRUE(q.ExecuteStatement());
  EXPECT_TRUE(q.Entries().IsStub(stDbppExplain));
  EXPECT_TRUE(q.Entries().IsPresent(stDbppDescribe));
  try {
    q.Entries().Call<dbabi::dbpp_explain_fn>(stDbppExplain, s.CurrentSQLCA(), "c", nullptr, 0u);
    FAIL() << "the stub must raise";
  } catch (const ENativeException& e) {
    EXPECT_STREQ(e.what(), "Function not supported by this version of the Database Interface library");
    EXPECT_EQ(e.ErrorCode(), 0);
  }
  // Optional entries the library lacks stay null; this one has them all.
  EXPECT_TRUE(s.Entries().IsNull(seDbGetProperty));
  EXPECT_TRUE(s.Entries().IsPresent(seDbStringPingServer));
}

// With no path set, the library is found on the search path, and LibraryDirectory gives the
// program directory with a trailing backslash.
TEST_F(FakeLibraryTest, LibraryFoundOnTheSearchPathGivesItsDirectory) {
  OpenWith("fakedb_v10");
  TAsaSession s;
  s.SetLibraryFile("dblib10.dll");
  s.EnsureInterface();
  EXPECT_EQ(s.LibraryDirectory(), std::string(kProgramDir) + "\\");
  EXPECT_NE(s.LibraryHandle(), nullptr);
}

// The path loses its surrounding blanks and gains a trailing backslash. The process's current
// directory must be the same after loading as before.
TEST_F(FakeLibraryTest, LibraryPathGetsItsDelimiterAndTheCurrentDirectoryComesBack) {
  Install("fakedb_v10", "C:\\Sybase\\Bin\\dblib9.dll");
  Open();
  std::string before = process::CurrentDirectory();
  TAsaSession s;
  s.SetLibraryFile("dblib9.dll");
  s.SetLibraryPath("  C:\\Sybase\\Bin  ");
  s.EnsureInterface();
  EXPECT_EQ(s.LibraryDirectory(), "C:\\Sybase\\Bin\\");
  EXPECT_EQ(process::CurrentDirectory(), before);
}

// Two failures are tested: no library installed, and a path that does not exist. Each must be
// raised as ENativeException and not as the derived EAsaException, which the first catch rules
// out. Only the message prefix is compared. Each case is tried twice, and every attempt must fail
// again with no handle kept.
TEST_F(FakeLibraryTest, LoadFailuresNameTheFileOrDirectoryAndAreTriedAgain) {
  Open();
  struct {
    const char* file;
    const char* path;
    const char* text;
  } cases[] = {
      {"dblib10.dll", "", "Could not load the Database Interface library (dblib10.dll,"},
      {"dblib10.dll", "C:\\Missing",
       "Could not find database library path (C:\\Missing\\,The system cannot find the file specified)"},
  };
  for (const auto& c : cases) {
    TAsaSession s;
    s.SetLibraryFile(c.file);
    s.SetLibraryPath(c.path);
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        s.EnsureInterface();
        FAIL() << c.file;
      } catch (const EAsaException&) {
        FAIL() << "the binding raises the base class";
      } catch (const ENativeException& e) {
        EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
        EXPECT_EQ(e.ErrorCode(), 0);
      }
      EXPECT_EQ(s.LibraryHandle(), nullptr);
    }
  }
}

// FAKEDB_INIT_FAILS makes the fake's initialisation fail, which is reported as EAsaException. The
// variable is cleared before the retry, so the second EnsureInterface loads afresh and reports
// version 10.
TEST_F(FakeLibraryTest, AFailedInitialisationIsReportedAndNotKept) {
  OpenWith("fakedb_v10");
  TAsaSession s;
  s.SetLibraryFile("dblib10.dll");
  ::setenv("FAKEDB_INIT_FAILS", "1", 1);
  try {
    s.EnsureInterface();
    ADD_FAILURE();
  } catch (const EAsaException& e) {
    EXPECT_STREQ(e.what(), "Unable to initialize database interface");
  }
  ::unsetenv("FAKEDB_INIT_FAILS");
  EXPECT_EQ(s.LibraryHandle(), nullptr);
  s.EnsureInterface();  // loads afresh
  EXPECT_EQ(s.InterfaceVersion(), 10);
}

// While connected, setting the same file or an empty path does nothing. Any real change raises
// ENativeException and leaves the connection up. After Disconnect the same change is accepted and
// unloads the library.
TEST_F(FakeLibraryTest, LibraryChangesWhileConnectedAreRefusedUnlessNothingChanges) {
  OpenWith("fakedb_v10");
  TAsaSession s;
  Login(s);
  s.Connect();
  s.SetLibraryFile("dblib10.dll");  // the same value: nothing happens
  s.SetLibraryPath("");
  for (int which = 0; which < 2; ++which) {
    try {
      if (which == 0)
        s.SetLibraryFile("dblib9.dll");
      else
        s.SetLibraryPath("C:\\");
      ADD_FAILURE();
    } catch (const ENativeException& e) {
      EXPECT_STREQ(e.what(), "Cannot perform this operation while connected to a database");
    }
  }
  EXPECT_TRUE(s.Connected());
  s.Disconnect();
  s.SetLibraryFile("dblib9.dll");  // unloads
  EXPECT_EQ(s.LibraryHandle(), nullptr);
}

// UnloadInterface sets NeedsBinding on the session's statement and clears LibraryDirectory. The
// next prepare binds again, so NeedsBinding turns false, and then fails with LastErrorCode -101.
TEST_F(FakeLibraryTest, UnloadingMarksStatementsForBindingAndFinishesTheLibrary) {
  OpenWith("fakedb_v10");
  TAsaSession s;
  Login(s);
  TAsaSQL q;
  q.SetSession(&s);
  s.Connect();
  ASSERT_TRUE(q.PrepareStatement("update T set a=1"));
  EXPECT_FALSE(q.NeedsBinding());
  s.Disconnect();
  s.UnloadInterface();
  EXPECT_TRUE(q.NeedsBinding());
  EXPECT_EQ(s.LibraryDirectory(), "");
  // A statement used after the unload binds again and meets the closed connection.
  EXPECT_FALSE(q.PrepareStatement("update T set a=1"));
  EXPECT_EQ(s.LastErrorCode, -101);
  EXPECT_FALSE(q.NeedsBinding());
}

}  // namespace
}  // namespace rudoz::nativedb
