/*
 * Checks packing of a storage file. The fixture writes two live entries plus a replaced version of
 * one of them, and each test packs and then inspects the records, file sizes and side files next
 * to the storage. Packing works through a packed copy and a backup of the old file. It deletes the
 * old file and renames the copy into its place. Tests inject an errno at named write points to see
 * what each failed step leaves on disk. Pack(true) reports a failure by throwing StorageError,
 * while Pack(false) returns without raising.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "storage/file_storage.h"
#include "storage/storage_texts.h"
#include "storage/testing.h"
#include "test_util.h"

namespace rudoz::storage::test {
namespace {

constexpr std::uint16_t kReadWriteDenyWrite = fmOpenReadWrite | fmShareDenyWrite;

class PackTest : public ::testing::Test {
 protected:
  // SetUp leaves 16 + 5 + 13 + 10 + 4 + 3 * 294 = 930 bytes. The replaced 13-byte version of a.bmp
  // stays as dead data, with its own record, until a pack removes it.
  void SetUp() override {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "b.txt", B("bbbbb")));
    ASSERT_TRUE(PutEntry(s, "a.bmp", B("first version")));
    ASSERT_TRUE(PutEntry(s, "a.bmp", B("0123456789")));  // the first version is now deleted
    ASSERT_TRUE(s.SetEntryDateTimes("b.txt", 44000.25, 45000.5));
  }
  // Clearing the hook keeps an injected failure from reaching later tests, including tests that
  // end before clearing it themselves.
  void TearDown() override { testing::SetWritePointHook({}); }

  // Fails the write point with the label, with the errno.
  static void FailAt(std::string label, int err) {
    // Every other write point gets 0, so only the labelled step fails. The label and errno are
    // captured by value, so the hook outlives the caller's arguments.
    testing::SetWritePointHook([label, err](const io::WritePoint& p) { return label == p.what ? err : 0; });
  }

  // These are the entries every test expects to read after setup: the later a.bmp version and
  // b.txt.
  const std::map<std::string, Bytes> live{{"a.bmp", B("0123456789")}, {"b.txt", B("bbbbb")}};
  TempDir dir;
  // The side files sit beside the storage: the backup takes the extension .saved and the packed
  // copy takes .$$$.
  std::string path = dir / "pics.stg";
  std::string backup = dir / "pics.saved";
  std::string packed = dir / "pics.$$$";
};

TEST_F(PackTest, PackingTwoLiveAndOneDeletedEntryLeavesTwoRecordsAndNoDeadData) {
  // Before packing: 16-byte header, 5 + 13 + 10 bytes of data, a 4-byte count and three 294-byte
  // records.
  ASSERT_EQ(FileSize(path), 16 + 5 + 13 + 10 + 4 + 3 * 294);
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  s.Pack(true);
  std::vector<EntryRecord> r = s.Records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].name, "a.bmp");  // name order
  EXPECT_EQ(r[0].offset, 16);
  EXPECT_EQ(r[0].size, 10);
  EXPECT_EQ(r[1].name, "b.txt");
  // 26 = 16 + 10: b.txt follows a.bmp directly once packing lays data out in name order.
  EXPECT_EQ(r[1].offset, 26);
  EXPECT_EQ(r[1].size, 5);
  EXPECT_EQ(r[1].created, 45000.5);  // both times take the old modification time
  EXPECT_EQ(r[1].modified, 45000.5);
  // After packing the file is 623 bytes instead of 930: the dead data and its record are gone.
  EXPECT_EQ(FileSize(path), 16 + 10 + 5 + 4 + 2 * 294);
  EXPECT_EQ(AllEntries(s), live);
  // A successful pack leaves no backup, no packed copy and no journal.
  EXPECT_FALSE(Exists(backup));
  EXPECT_FALSE(Exists(packed));
  EXPECT_FALSE(Exists(path + "-journal"));
}

TEST_F(PackTest, ThePackedFileKeepsTheModeAndOwnerOfTheFile) {
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(::chown(path.c_str(), 1234, 2345), 0);
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  s.Pack(true);
  EXPECT_EQ(AllEntries(s), live);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Masking with 07777 keeps only the permission bits, so the file-type bits of st_mode do not
  // affect the check.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 2345u);
}

TEST_F(PackTest, PackingWritesPendingChangesFirst) {
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  // c is added through the same storage just before packing. Both the open storage and the file
  // reread after Close must hold it.
  ASSERT_TRUE(PutEntry(s, "c", B("ccc")));
  s.Pack(true);
  std::map<std::string, Bytes> expected = live;
  expected["c"] = B("ccc");
  EXPECT_EQ(AllEntries(s), expected);
  ASSERT_TRUE(s.Close());
  EXPECT_EQ(AllEntries(path), expected);
}

TEST_F(PackTest, PackWhenFreed) {
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    s.SetPackWhenFreed(true);
    ASSERT_TRUE(PutEntry(s, "b.txt", B("B")));
  }
  // Freeing the storage packed it: a.bmp keeps 10 bytes, and the rewritten b.txt has 1 byte, so
  // the file is 16 + 10 + 1 + 4 + 2 * 294 = 619 bytes.
  EXPECT_EQ(FileSize(path), 16 + 10 + 1 + 4 + 2 * 294);
}

TEST_F(PackTest, AStalePackedCopyIsNotMerged) {
  {
    // A leftover .$$$ storage holding another entry must not end up in the packed result.
    TFileStorageSystem stale(packed, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(stale, "zombie", B("z")));
  }
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  s.Pack(true);
  EXPECT_EQ(AllEntries(s), live);
}

TEST_F(PackTest, OpenHandlesRefuseThePack) {
  const Bytes before = ReadFile(path);
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  std::int32_t h = s.OpenEntry("a.bmp", fmOpenRead | fmShareDenyNone);
  ASSERT_GE(h, 0);
  try {
    s.Pack(true);
    FAIL();
  } catch (const StorageError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot pack storage " + path + ": there are open handles");
  }
  // Without raising, the refused pack returns quietly: the bytes stay the same and no packed copy
  // is left.
  EXPECT_NO_THROW(s.Pack(false));
  s.CloseHandle(h);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_FALSE(Exists(packed));
}

TEST_F(PackTest, ABackupErrorLeavesTheFile) {
  const Bytes before = ReadFile(path);
  // A folder in the backup's place can be neither removed nor replaced by the copy.
  std::filesystem::create_directories(backup + "/inside");
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  try {
    s.Pack(true);
    FAIL();
  } catch (const StorageError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot pack storage " + path + ": backup error File exists");
  }
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_FALSE(Exists(packed));
  // A quiet pack then meets the same backup folder and still leaves the file as it was.
  EXPECT_NO_THROW(s.Pack(false));
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(PackTest, AHalfWrittenBackupIsRemoved) {
  const Bytes before = ReadFile(path);
  FailAt("backup copy", ENOSPC);
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  // ENOSPC during the backup copy makes Pack throw, and the partly written backup is deleted.
  EXPECT_THROW(s.Pack(true), StorageError);
  testing::SetWritePointHook({});
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_FALSE(Exists(backup));
}

TEST_F(PackTest, ADeleteErrorLeavesTheFileAndTheBackup) {
  const Bytes before = ReadFile(path);
  // The failure hits the deletion of the old storage after the backup is written. So the file and
  // the backup both keep the original bytes, and the open storage still reads every entry.
  FailAt("storage (pack)", EACCES);
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  try {
    s.Pack(true);
    FAIL();
  } catch (const StorageError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot pack storage " + path + ": delete error Permission denied");
  }
  testing::SetWritePointHook({});
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(ReadFile(backup), before);
  EXPECT_EQ(AllEntries(s), live);
}

TEST_F(PackTest, ARenameErrorKeepsTheBackupWhichTheNextOpeningRestores) {
  const Bytes before = ReadFile(path);
  FailAt("packed copy", EXDEV);
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    try {
      s.Pack(true);
      FAIL();
    } catch (const StorageError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot pack storage " + path + ": rename error Invalid cross-device link");
    }
  }
  testing::SetWritePointHook({});
  // The path must be checked before AllEntries opens it, because that opening puts the backup back
  // under the storage's name.
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(ReadFile(backup), before);
  EXPECT_TRUE(TFileStorageSystem::IsValidStorageFile(packed));
  EXPECT_EQ(AllEntries(path), live);  // the backup came back under the file's name
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(PackTest, ErrorsWithoutRaisingLeaveTheSameFiles) {
  const Bytes before = ReadFile(path);
  FailAt("packed copy", EXDEV);
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  // This is the same rename failure without raising: no exception, yet the storage file is gone
  // and only the backup holds its bytes.
  EXPECT_NO_THROW(s.Pack(false));
  testing::SetWritePointHook({});
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(ReadFile(backup), before);
}

TEST_F(PackTest, AFailedWriteOfThePackedCopyLeavesTheFile) {
  const Bytes before = ReadFile(path);
  FailAt("entry data", ENOSPC);
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  try {
    s.Pack(true);
    FAIL();
  } catch (const StorageError& e) {
    // rfind at position 0 is a prefix test, so the errno text after "write error" is left
    // unchecked.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot pack storage " + path + ": write error", 0), 0u) << e.what();
  }
  testing::SetWritePointHook({});
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_FALSE(Exists(packed));
}

TEST_F(PackTest, AStorageNamedLikeItsBackupStillPacks) {
  // Its backup name from ChangeExtension(".saved") is the storage's own path, yet packing must
  // still succeed and keep both entries.
  const std::string odd = dir / "odd.saved";
  std::filesystem::copy_file(path, odd);
  TFileStorageSystem s(odd, kReadWriteDenyWrite);
  s.Pack(true);
  EXPECT_EQ(AllEntries(s), live);
  EXPECT_EQ(s.Records().size(), 2u);
}

}  // namespace
}  // namespace rudoz::storage::test
