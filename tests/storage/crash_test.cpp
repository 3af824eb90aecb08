// A process killed at any moment while a storage is open for writing must leave every entry that
// was complete before that storage was opened readable. Each test runs a change in a child
// process that is killed (SIGKILL) at its first write point, then at its second, and so on
// until the change runs through; after each kill the parent opens the storage and requires it
// to hold exactly the entries from before the change or exactly those from after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <functional>

#include "storage/file_storage.h"
#include "storage/testing.h"
#include "test_util.h"

namespace rudoz::storage::test {
namespace {

constexpr std::uint16_t kReadWriteDenyWrite = fmOpenReadWrite | fmShareDenyWrite;
using Entries = std::map<std::string, Bytes>;

enum class Kill { Before, HalfWay };  // killed before the write point's operation, or half through a write

// Installs a hook that kills this process at write point number `k` (1-based).
void KillAtWritePoint(int k, Kill how) {
  auto count = std::make_shared<int>(0);
  testing::SetWritePointHook([count, k, how](const io::WritePoint& p) {
    if (++*count == k) {
      if (how == Kill::HalfWay && p.kind == io::WriteKind::Write && p.size > 1)
        (void)::pwrite(p.fd, p.data, p.size / 2, p.offset);
      ::kill(::getpid(), SIGKILL);
    }
    return 0;
  });
}

struct Outcome {
  bool completed = false;  // the child ran through without reaching write point k
  bool killed = false;
};

Outcome RunChild(const std::function<void()>& change, int k, Kill how, bool journal = true) {
  pid_t pid = fork();
  if (pid == 0) {
    testing::SetJournalEnabled(journal);
    KillAtWritePoint(k, how);
    change();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome out;
  out.completed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return out;
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(PutEntry(s, "e" + std::to_string(i), Bytes(700 + 300 * i, static_cast<std::uint8_t>('0' + i))));
    ASSERT_TRUE(s.Close());
    initial = ReadFile(path);
    before = AllEntries(path);
    ASSERT_EQ(before.size(), 5u);
  }

  void Restore() {
    for (const std::string& extra : {path + "-journal", dir / "s.$$$", dir / "s.saved", dir / "s.$$$-journal"})
      ::unlink(extra.c_str());
    WriteFile(path, initial);
  }

  // The change the children make: every kind of write a session does.
  void Change() {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    RewriteEntry(s, "e4", Bytes(900, 'X'));   // the last entry: rewritten in place, shorter
    PutEntry(s, "new", Bytes(3000, 'n'));     // appended where the directory was
    RewriteEntry(s, "e1", Bytes(2000, 'Y'));  // followed by others: moved to the end
    std::int32_t h = s.OpenEntry("e2", fmOpenReadWrite | fmShareExclusive);
    s.SeekHandle(h, 10, 0);
    s.TruncateHandle(h);  // cut in place
    s.CloseHandle(h);
    PutEntry(s, "e0", Bytes(10, 'Z'));  // replaced
    s.SetEntryTime("e3", 2, FileTime{130000000000000000ull});
    s.Close();
  }

  Entries After() {
    Restore();
    Change();
    Entries out = AllEntries(path);
    Restore();
    return out;
  }

  TempDir dir;
  std::string path = dir / "s.stg";
  Bytes initial;
  Entries before;
};

TEST_F(CrashTest, AKillAtAnyWritePointLeavesTheEntriesFromBeforeOrAfterTheChange) {
  const Entries after = After();
  ASSERT_NE(after, before);
  for (Kill how : {Kill::Before, Kill::HalfWay}) {
    int kills = 0, old_state = 0, new_state = 0;
    for (int k = 1;; ++k) {
      Restore();
      Outcome o = RunChild([this] { Change(); }, k, how);
      ASSERT_TRUE(o.completed || o.killed) << k;
      const Entries seen = AllEntries(path);
      EXPECT_TRUE(seen == before || seen == after)
          << "killed at write point " << k << ", " << seen.size() << " entries";
      EXPECT_FALSE(Exists(path + "-journal")) << k;
      EXPECT_TRUE(TFileStorageSystem::IsValidStorageFile(path)) << k;
      old_state += seen == before;
      new_state += seen == after;
      if (o.completed) {
        EXPECT_EQ(seen, after);
        break;
      }
      ++kills;
      ASSERT_LT(k, 500);
    }
    EXPECT_GT(kills, 10);
    std::printf("[ crash    ] %s: %d kill points, %d left the entries from before, %d those from after\n",
                how == Kill::Before ? "killed before the operation" : "killed half-way through a write", kills,
                old_state, new_state - 1);
  }
}

TEST_F(CrashTest, AKillDuringTheRollbackIsRolledBackAgain) {
  const Entries after = After();
  for (int k = 1;; ++k) {
    Restore();
    Outcome first = RunChild([this] { Change(); }, k, Kill::HalfWay);
    if (first.completed) break;
    const Bytes damaged = ReadFile(path);
    const Bytes journal = ReadFile(path + "-journal");
    for (int j = 1;; ++j) {
      WriteFile(path, damaged);
      if (!journal.empty()) WriteFile(path + "-journal", journal);
      Outcome second = RunChild([this] { AllEntries(path); }, j, Kill::HalfWay);
      const Entries seen = AllEntries(path);
      EXPECT_TRUE(seen == before || seen == after) << "killed at " << k << " then during the rollback at " << j;
      if (second.completed) break;
      ASSERT_LT(j, 100);
    }
    ASSERT_LT(k, 500);
  }
}

TEST_F(CrashTest, WithoutTheJournalSomeKillPointsLoseEntries) {
  // The same change with the journal switched off: what the journal protects against.
  const Entries after = After();
  int kills = 0, lost = 0;
  for (int k = 1;; ++k) {
    Restore();
    Outcome o = RunChild([this] { Change(); }, k, Kill::Before, /*journal=*/false);
    testing::SetJournalEnabled(true);
    const Entries seen = AllEntries(path);
    if (o.completed) break;
    ++kills;
    if (seen != before && seen != after) ++lost;
    ASSERT_LT(k, 500);
  }
  std::printf("[ crash    ] without the journal: %d of %d kill points left neither state\n", lost, kills);
  EXPECT_GT(lost, 0);
}

TEST_F(CrashTest, AKillDuringAPackLeavesTheLiveEntries) {
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "e2", B("replaced")));  // a deleted record and dead data
    ASSERT_TRUE(s.Close());
  }
  initial = ReadFile(path);
  const Entries live = AllEntries(path);
  int kills = 0;
  for (int k = 1;; ++k) {
    Restore();
    Outcome o = RunChild(
        [this] {
          TFileStorageSystem s(path, kReadWriteDenyWrite);
          s.Pack(true);
        },
        k, Kill::HalfWay);
    EXPECT_EQ(AllEntries(path), live) << "killed at write point " << k;
    {
      // And the next pack still works.
      TFileStorageSystem s(path, kReadWriteDenyWrite);
      EXPECT_NO_THROW(s.Pack(true)) << k;
      EXPECT_EQ(AllEntries(s), live) << k;
      EXPECT_EQ(s.Records().size(), live.size()) << k;
    }
    if (o.completed) break;
    ++kills;
    ASSERT_LT(k, 500);
  }
  std::printf("[ crash    ] pack: %d kill points, every one kept the live entries\n", kills);
  EXPECT_GT(kills, 5);
}

TEST_F(CrashTest, AKillWhileANewStorageIsWrittenLeavesItEmptyOrWhole) {
  const std::string fresh = dir / "fresh.stg";
  auto make = [&] {
    TFileStorageSystem s(fresh, kReadWriteDenyWrite);
    PutEntry(s, "a", Bytes(100, 'a'));
    PutEntry(s, "b", Bytes(200, 'b'));
  };
  for (int k = 1;; ++k) {
    ::unlink(fresh.c_str());
    ::unlink((fresh + "-journal").c_str());
    Outcome o = RunChild(make, k, Kill::HalfWay);
    const Entries seen = AllEntries(fresh);
    EXPECT_TRUE(seen.empty() || seen.size() == 2u) << k;
    if (o.completed) {
      EXPECT_EQ(seen.size(), 2u);
      break;
    }
    ASSERT_LT(k, 100);
  }
}

}  // namespace
}  // namespace rudoz::storage::test
