/*
 * Tests the rollback journal that TFileStorageSystem keeps at the storage path plus "-journal".
 * The journal exists while a change is under way and is gone after a clean close. A process that
 * exits without closing leaves it behind, and the next opening rolls the file back from it. The
 * fixture builds a two-entry storage, and ChangeAndVanish leaves a half-done change from a forked
 * child. Write-point hooks keyed on each write's label inject failures. Other tests cover journals
 * that cannot belong to the file, journals cut short, and two writers on one file.
 */
#include "storage/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>

#include "storage/file_storage.h"
#include "storage/testing.h"
#include "test_util.h"

namespace rudoz::storage::test {
namespace {

constexpr std::uint16_t kReadWriteDenyWrite = fmOpenReadWrite | fmShareDenyWrite;
constexpr std::uint16_t kReadWriteDenyNone = fmOpenReadWrite | fmShareDenyNone;
constexpr std::uint16_t kReadDenyNone = fmOpenRead | fmShareDenyNone;

class JournalTest : public ::testing::Test {
 protected:
  // The storage goes out of scope at the end of SetUp, which completes the change just as the
  // first test shows.
  void SetUp() override {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    for (const auto& [name, data] : original) ASSERT_TRUE(PutEntry(s, name, data));
  }
  // Clears any hook, so one left by a failed assertion cannot affect the next test.
  void TearDown() override { testing::SetWritePointHook({}); }

  // A child that changes the storage and leaves without freeing it, as a crash would.
  void ChangeAndVanish() {
    // The child allocates the storage with new and never deletes it, and _exit skips destructors.
    // Its change is left unfinished with the journal on disk, as after a crash.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto* s = new TFileStorageSystem(path, kReadWriteDenyWrite);
      PutEntry(*s, "new", Bytes(300000, 'n'));  // large enough to be written at once
      RewriteEntry(*s, "b", B("B"));
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The parent only requires that the child exited normally; the damage is checked by each test.
    ASSERT_TRUE(WIFEXITED(status));
  }

  const std::map<std::string, Bytes> original{{"a", Bytes(100, 'a')}, {"b", Bytes(50, 'b')}};
  TempDir dir;
  std::string path = dir / "s.stg";
  std::string journal = path + "-journal";
};

TEST_F(JournalTest, NoJournalStaysAfterAChange) {
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "c", B("c")));
    EXPECT_TRUE(Exists(journal));  // while the change is under way
  }
  EXPECT_FALSE(Exists(journal));
}

TEST_F(JournalTest, AChangeLeftHalfDoneIsRolledBackAtTheNextOpening) {
  const Bytes before = ReadFile(path);
  ChangeAndVanish();
  ASSERT_TRUE(Exists(journal));
  // The change reached the file itself, so the journal has real work to undo.
  EXPECT_NE(ReadFile(path), before);
  EXPECT_EQ(AllEntries(path), original);  // a reader rolls back
  EXPECT_FALSE(Exists(journal));
  // The rollback restores the file byte for byte, not only its entries.
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(JournalTest, AReaderThatCannotRollBackSeesTheFileAsItWas) {
  ChangeAndVanish();
  const Bytes damaged = ReadFile(path);
  // Write points labeled "rollback" fail with EROFS, so the reader cannot write the saved bytes
  // back. It must still read the original entries through the journal, leaving file and journal as
  // they were.
  testing::SetWritePointHook([](const io::WritePoint& p) { return std::string(p.what) == "rollback" ? EROFS : 0; });
  EXPECT_EQ(AllEntries(path), original);
  EXPECT_EQ(ReadFile(path), damaged);  // untouched
  EXPECT_TRUE(Exists(journal));
  testing::SetWritePointHook({});
  {
    // A writer rolls back before it changes anything.
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    // With the hook cleared, opening for writing performs the pending rollback first, so the new
    // entry joins the original two.
    ASSERT_TRUE(PutEntry(s, "c", B("c")));
  }
  std::map<std::string, Bytes> expected = original;
  expected["c"] = B("c");
  EXPECT_EQ(AllEntries(path), expected);
}

TEST_F(JournalTest, AReaderBesideALiveWriterSeesTheFileAsItWasBeforeTheChange) {
  const Bytes before = ReadFile(path);
  // Deny-none sharing lets the read below open the file while this writer holds it.
  TFileStorageSystem writer(path, kReadWriteDenyNone);
  ASSERT_TRUE(PutEntry(writer, "new", Bytes(300000, 'n')));  // overwrites the old directory at once
  ASSERT_NE(ReadFile(path), before);
  EXPECT_EQ(AllEntries(path), original);
  EXPECT_TRUE(Exists(journal));  // not rolled back: the writer is alive
  ASSERT_TRUE(writer.Close());
  // After the writer closes, the committed change is visible: the two original entries plus "new".
  EXPECT_EQ(AllEntries(path).size(), 3u);
}

TEST_F(JournalTest, TwoWritersDoNotChangeTheFileAtOnce) {
  TFileStorageSystem first(path, kReadWriteDenyNone);
  TFileStorageSystem second(path, kReadWriteDenyNone);
  ASSERT_TRUE(PutEntry(first, "x", B("x")));
  // The second writer's change is refused while the first has one under way, and its close reports
  // the failure.
  EXPECT_FALSE(PutEntry(second, "y", B("y")));
  EXPECT_FALSE(second.Close());
  ASSERT_TRUE(first.Close());
  EXPECT_EQ(AllEntries(path).size(), 3u);
}

// The second storage reads the directory before the first commits. Its later write is refused
// rather than writing back a directory that lacks "x".
TEST_F(JournalTest, AWriterDoesNotOverwriteAChangeCommittedAfterItOpened) {
  TFileStorageSystem first(path, kReadWriteDenyNone);
  TFileStorageSystem second(path, kReadWriteDenyNone);
  EXPECT_TRUE(second.EntryExists("a"));  // reads the directory now
  ASSERT_TRUE(PutEntry(first, "x", B("x")));
  ASSERT_TRUE(first.Close());
  EXPECT_FALSE(PutEntry(second, "y", B("y")));
  EXPECT_FALSE(second.Close());
  std::map<std::string, Bytes> expected = original;
  expected["x"] = B("x");
  EXPECT_EQ(AllEntries(path), expected);
}

TEST_F(JournalTest, ADamagedJournalProtectedNothingAndGoes) {
  const Bytes before = ReadFile(path);
  // The content is not a valid journal header. The reader treats it as protecting nothing, deletes
  // it, and leaves the file untouched.
  WriteFile(journal, B("RZSTJNL1 but not a header"));
  EXPECT_EQ(AllEntries(path), original);
  EXPECT_FALSE(Exists(journal));
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(JournalTest, AJournalThatCannotBelongToTheFileIsIgnored) {
  const Bytes before = ReadFile(path);
  {
    // A journal for a file far larger than this one, with no saved bytes to explain the loss.
    Journal j;
    int err = 0;
    io::File f = io::File::Open(path, O_RDONLY, err);
    // The journal records an original size of 1LL << 40 (1099511627776 bytes) and this file's
    // identity. Its size cannot match the small file without saved bytes, so the reader must
    // discard it.
    ASSERT_TRUE(j.Begin(journal, 1LL << 40, f.Identity(err), false, err));
    j.Abandon();
  }
  EXPECT_EQ(AllEntries(path), original);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_FALSE(Exists(journal));
}

TEST_F(JournalTest, AJournalOfAnotherFileUnderTheSameNameIsIgnored) {
  // The journal left by the crashed change is kept, the file is replaced by a new one under the
  // same name, and the journal is put back. The reader must ignore it rather than apply it to a
  // different file.
  ChangeAndVanish();
  const Bytes journal_bytes = ReadFile(journal);
  ::unlink(path.c_str());
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);  // a new file under the name
    ASSERT_TRUE(PutEntry(s, "fresh", B("f")));
  }
  WriteFile(journal, journal_bytes);
  EXPECT_EQ(AllEntries(path), (std::map<std::string, Bytes>{{"fresh", B("f")}}));
  EXPECT_FALSE(Exists(journal));
}

TEST_F(JournalTest, SegmentsCutShortAreIgnored) {
  ChangeAndVanish();
  Bytes j = ReadFile(journal);
  Journal::Contents whole = *Journal::Read(journal);
  ASSERT_GE(whole.segments.size(), 1u);
  // Truncates the journal at sizes from one byte short downward in steps of 97 while above 32.
  // Each prefix must still read, with the same original size and fewer segments than the whole.
  for (std::size_t cut = j.size() - 1; cut > 32; cut -= 97) {
    WriteFile(journal, Bytes(j.begin(), j.begin() + static_cast<long>(cut)));
    std::optional<Journal::Contents> part = Journal::Read(journal);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->original_size, whole.original_size);
    EXPECT_LT(part->segments.size(), whole.segments.size()) << cut;
  }
  // Twenty bytes are too few to read a journal at all, so Read returns no contents.
  WriteFile(journal, Bytes(j.begin(), j.begin() + 20));
  EXPECT_FALSE(Journal::Read(journal));
}

TEST_F(JournalTest, AFailedWriteOfTheDirectoryLeavesTheFileAsItWas) {
  const Bytes before = ReadFile(path);
  // Write points labeled "directory" fail with ENOSPC. Adding the entry succeeds, but closing must
  // write the directory and fails.
  testing::SetWritePointHook([](const io::WritePoint& p) { return std::string(p.what) == "directory" ? ENOSPC : 0; });
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "c", Bytes(3000, 'c')));
    EXPECT_FALSE(s.Close());
    // LastError carries the system's text for ENOSPC, which is what is searched for.
    EXPECT_NE(s.LastError().find("No space left on device"), std::string::npos) << s.LastError();
  }
  testing::SetWritePointHook({});
  // The failed close undid the whole change: the file is byte-identical to before and no journal
  // remains.
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_FALSE(Exists(journal));
}

TEST_F(JournalTest, AFailedRewriteInPlaceKeepsNothingOfTheChange) {
  const Bytes before = ReadFile(path);
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "c", B("c")));
    // After "c" is added in this session, the hook lets half of the next entry data reach the file
    // and then reports ENOSPC.
    testing::SetWritePointHook([](const io::WritePoint& p) {
      if (std::string(p.what) != "entry data") return 0;
      ::pwrite(p.fd, p.data, p.size / 2, p.offset);  // half of it reaches the file
      return ENOSPC;
    });
    EXPECT_FALSE(RewriteEntry(s, "c", Bytes(10, 'C')));  // c is the last entry: in place
    testing::SetWritePointHook({});
    EXPECT_FALSE(s.Close());
  }
  // Both the half-written rewrite and the earlier addition of "c" are gone: the file equals what
  // it was before the session opened.
  EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
}  // namespace rudoz::storage::test
