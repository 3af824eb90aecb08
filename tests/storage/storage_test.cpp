/*
 * Tests the storage file format and behaviour. The format is a 16-byte header holding the
 * directory's offset and size as int64, then entry data, then a directory: a 4-byte count followed
 * by 294-byte records. Each record holds a live byte, a 261-byte name field, created and modified
 * date-times as doubles, and data offset and size as int64. Further groups cover damaged
 * directories, case-folded names, sharing rules between entry handles, handle I/O on entry copies,
 * times, and the storage's own open mode. A storage opens its file lazily on first use and writes
 * pending changes on Close or when freed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "storage/file_storage.h"
#include "storage/storage_texts.h"
#include "storage/testing.h"
#include "test_util.h"

namespace rudoz::storage::test {
namespace {

// In these modes the low hex digit is the access and the high digit the sharing: 0x12 is
// read-write with exclusive sharing.
constexpr std::uint16_t kReadWriteExclusive = fmOpenReadWrite | fmShareExclusive;  // 0x12
constexpr std::uint16_t kReadDenyNone = fmOpenRead | fmShareDenyNone;              // 0x40
constexpr std::uint16_t kReadWriteDenyWrite = fmOpenReadWrite | fmShareDenyWrite;  // 0x22

class StorageTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir / "pics.stg";
};

// ---- the format -------------------------------------------------------------------------------

TEST_F(StorageTest, ANewStorageFileIsTheHeaderOfZeros) {
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    EXPECT_FALSE(s.EntryExists("a.bmp"));
  }
  // An empty storage writes only the header, with directory offset and size both 0.
  EXPECT_EQ(ReadFile(path), Bytes(16, 0));
}

TEST_F(StorageTest, NothingIsOpenedBeforeTheFirstOperation) {
  { TFileStorageSystem s(path, kReadWriteDenyWrite); }
  // The constructor alone touches nothing, so no file is created.
  EXPECT_FALSE(Exists(path));
}

TEST_F(StorageTest, OneEntryOfTenBytesMakesA324ByteFile) {
  const Bytes data = B("0123456789");
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "a.bmp", data));
  }
  const Bytes file = ReadFile(path);
  // 324 = 16 header + 10 data + 4 count + 294 for one record.
  ASSERT_EQ(file.size(), 324u);
  EXPECT_EQ(I64At(file, 0), 26);       // directory offset
  // The directory starts at 26, right after the data, and its 298 bytes run to the file's end.
  EXPECT_EQ(I64At(file, 8), 4 + 294);  // directory size
  EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 26), data);
  EXPECT_EQ(I32At(file, 26), 1);  // count
  // The record starts at 30 = 26 + 4, after the count.
  const std::size_t rec = 30;
  EXPECT_EQ(file[rec], 0);  // live
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[rec + 1])), "a.bmp");
  // The name is zero-padded to rec + 262, so the name field spans 261 bytes.
  for (std::size_t i = rec + 1 + 5; i < rec + 262; ++i) ASSERT_EQ(file[i], 0) << i;
  double created, modified;
  std::memcpy(&created, &file[rec + 262], 8);
  std::memcpy(&modified, &file[rec + 270], 8);
  // The tolerance is one minute, given in days.
  EXPECT_NEAR(created, NowDateTime(), 1.0 / 24 / 60);
  EXPECT_NEAR(modified, NowDateTime(), 1.0 / 24 / 60);
  EXPECT_EQ(I64At(file, rec + 278), 16);
  EXPECT_EQ(I64At(file, rec + 286), 10);

  TFileStorageSystem again(path, kReadDenyNone);
  Bytes read;
  ASSERT_TRUE(GetEntry(again, "a.bmp", read));
  EXPECT_EQ(read, data);
}

TEST_F(StorageTest, RewritingAnEntryThatAnotherFollowsAppendsItsNewData) {
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "a.bmp", B("0123456789")));
    ASSERT_TRUE(PutEntry(s, "b.txt", B("hello")));
  }
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(RewriteEntry(s, "a.bmp", B("abcdefg")));
    std::vector<EntryRecord> r = s.Records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_FALSE(r[0].live());
    EXPECT_EQ(r[0].name, "a.bmp");
    EXPECT_EQ(r[0].offset, 16);
    EXPECT_EQ(r[0].size, 10);
    EXPECT_EQ(r[1].name, "b.txt");
    EXPECT_EQ(r[1].offset, 26);
    EXPECT_TRUE(r[2].live());
    EXPECT_EQ(r[2].name, "a.bmp");
    // 31 = 26 + 5: a.bmp is followed by b.txt, so its new data cannot overwrite in place and goes
    // after b.txt's 5 bytes.
    EXPECT_EQ(r[2].offset, 31);  // after the second entry
    EXPECT_EQ(r[2].size, 7);
  }
  const Bytes file = ReadFile(path);
  // Data now ends at 38 = 31 + 7, where the directory of three records begins.
  EXPECT_EQ(file.size(), 38u + 4 + 3 * 294);
  EXPECT_EQ(I64At(file, 0), 38);
  EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 26), B("0123456789"));  // the old data stays
  EXPECT_EQ(AllEntries(path), (std::map<std::string, Bytes>{{"a.bmp", B("abcdefg")}, {"b.txt", B("hello")}}));
}

TEST_F(StorageTest, RewritingTheLastEntryKeepsItInPlace) {
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "a", B("aaaa")));
    ASSERT_TRUE(PutEntry(s, "b", B("bbbbbbbb")));
  }
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(RewriteEntry(s, "b", B("BBB")));
    std::vector<EntryRecord> r = s.Records();
    ASSERT_EQ(r.size(), 2u);
    // b is last, so its new data starts at its old offset 20 = 16 + 4. No dead record is added,
    // and the file shrinks to 23 + 4 + 2 * 294.
    EXPECT_EQ(r[1].offset, 20);
    EXPECT_EQ(r[1].size, 3);
  }
  EXPECT_EQ(FileSize(path), 23 + 4 + 2 * 294);
  EXPECT_EQ(AllEntries(path), (std::map<std::string, Bytes>{{"a", B("aaaa")}, {"b", B("BBB")}}));
}

TEST_F(StorageTest, CreatingAnExistingNameReplacesIt) {
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  ASSERT_TRUE(PutEntry(s, "x", B("one")));
  ASSERT_TRUE(PutEntry(s, "x", B("two!")));
  std::vector<EntryRecord> r = s.Records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FALSE(r[0].live());
  EXPECT_EQ(r[1].offset, 19);  // after the replaced data, which stays until packing
  Bytes data;
  ASSERT_TRUE(GetEntry(s, "x", data));
  EXPECT_EQ(data, B("two!"));
}

// ---- damaged directories ------------------------------------------------------------------------

class DamagedDirectoryTest : public StorageTest {
 protected:
  // A single 10-byte entry gives a 324-byte file with one record at offset 30, which the tests
  // below damage.
  void SetUp() override {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "a.bmp", B("0123456789")));
  }
  std::size_t Listed() {
    TFileStorageSystem s(path, kReadDenyNone);
    // Summing live names and all records makes 0 mean that both listings came back empty.
    return s.LiveNames().size() + s.Records().size();
  }
};

TEST_F(DamagedDirectoryTest, ADirectoryOneByteShortOfTheFileListsNoEntries) {
  Bytes file = ReadFile(path);
  // The valid size is 298 (0x12A); changing only the low byte to 0x29 gives 297.
  file[8] = 0x29;  // directory size 297 (0x129): one byte short
  WriteFile(path, file);
  EXPECT_EQ(Listed(), 0u);
}

TEST_F(DamagedDirectoryTest, AFileOneByteLongerThanItsDirectoryListsNoEntries) {
  Bytes file = ReadFile(path);
  // The directory must end exactly at the file's end, so one extra byte makes it invalid.
  file.push_back(0);
  WriteFile(path, file);
  EXPECT_EQ(Listed(), 0u);
}

TEST_F(DamagedDirectoryTest, ATruncatedFileListsNoEntries) {
  Bytes file = ReadFile(path);
  // The cut points fall inside the directory, at the record, inside the data, and inside or before
  // the header. Each one must list nothing.
  for (std::size_t keep : {323u, 300u, 30u, 17u, 15u, 0u}) {
    WriteFile(path, Bytes(file.begin(), file.begin() + static_cast<long>(keep)));
    EXPECT_EQ(Listed(), 0u) << keep;
  }
}

TEST_F(DamagedDirectoryTest, RecordsWhoseDataLeavesTheDataAreaAreSkipped) {
  Bytes file = ReadFile(path);
  struct Case {
    std::int64_t offset, size;
  } cases[] = {{16, 11}, {0, 10}, {8, 10}, {16, -1}, {INT64_MAX - 2, 10}, {-5, 10}, {27, 0}};
  for (const Case& c : cases) {
    Bytes bad = file;
    for (int i = 0; i < 8; ++i) {
      // The offset and size fields at record + 278 and + 286 are written little-endian, one byte
      // per shift.
      bad[30 + 278 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(c.offset) >> (8 * i));
      bad[30 + 286 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(c.size) >> (8 * i));
    }
    WriteFile(path, bad);
    EXPECT_EQ(Listed(), 0u) << c.offset << "+" << c.size;
  }
}

TEST_F(DamagedDirectoryTest, ACountTooLargeForTheDirectoryListsNoEntries) {
  Bytes file = ReadFile(path);
  for (std::uint8_t b : {2, 0xFF}) {
    Bytes bad = file;
    bad[26] = b;
    // Count 2 needs 4 + 2 * 294 bytes, more than the 298 available. Setting the top byte to 0x7F
    // with low byte 0xFF gives 0x7F0000FF.
    bad[29] = b == 0xFF ? 0x7F : 0;
    WriteFile(path, bad);
    EXPECT_EQ(Listed(), 0u);
  }
}

TEST_F(DamagedDirectoryTest, WritingIntoADamagedStorageKeepsItsBytes) {
  Bytes file = ReadFile(path);
  // A directory size of 1 no longer ends at the file's end, so the directory is rejected.
  file[8] = 1;  // no longer a valid directory
  WriteFile(path, file);
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    EXPECT_TRUE(s.LiveNames().empty());
    ASSERT_TRUE(PutEntry(s, "new", B("n")));
  }
  const Bytes after = ReadFile(path);
  ASSERT_GT(after.size(), file.size());
  // The old bytes from 16 to 324 stay untouched, and the new entry is written after them.
  EXPECT_EQ(Bytes(after.begin() + 16, after.begin() + 324), Bytes(file.begin() + 16, file.end()));
  EXPECT_EQ(AllEntries(path), (std::map<std::string, Bytes>{{"new", B("n")}}));
}

TEST_F(StorageTest, ADuplicateLiveNameIsIgnoredAndGoesWithItsReplacement) {
  // Two live records of one name (as another writer may leave them): the first one counts.
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "same", B("first")));
    ASSERT_TRUE(PutEntry(s, "other", B("second")));
  }
  Bytes file = ReadFile(path);
  // 16 header + 11 data bytes ("first" and "second") + 4 count + 294 for the first record + 1 live
  // byte lands on the second record's name.
  const std::size_t second = 16 + 11 + 4 + 294 + 1;
  // Copying the terminator as well overwrites "other" entirely, since it also has five letters.
  std::memcpy(&file[second], "SAME\0", 5);
  WriteFile(path, file);
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    EXPECT_EQ(s.LiveNames(), std::vector<std::string>{"same"});
    Bytes data;
    ASSERT_TRUE(GetEntry(s, "SAME", data));
    EXPECT_EQ(data, B("first"));
    ASSERT_TRUE(RewriteEntry(s, "same", B("third")));
  }
  // Rewriting "same" retires both live records of that name, leaving only the new data.
  EXPECT_EQ(AllEntries(path), (std::map<std::string, Bytes>{{"same", B("third")}}));
}

// ---- names -------------------------------------------------------------------------------------

TEST_F(StorageTest, NamesInOtherLetterCaseNameTheSameEntry) {
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  ASSERT_TRUE(PutEntry(s, "Photo.BMP", B("pixels")));
  ASSERT_TRUE(PutEntry(s, "\xC9t\xE9.txt", B("summer")));  // Été.txt in Windows-1252
  EXPECT_TRUE(s.EntryExists("photo.bmp"));
  EXPECT_TRUE(s.EntryExists("PHOTO.bmp"));
  EXPECT_TRUE(s.EntryExists("\xE9T\xC9.TXT"));   // éTÉ.TXT
  EXPECT_FALSE(s.EntryExists("\xE8t\xE9.txt"));  // è is another letter
  Bytes data;
  ASSERT_TRUE(GetEntry(s, "pHoTo.bMp", data));
  EXPECT_EQ(data, B("pixels"));
  ASSERT_TRUE(PutEntry(s, "PHOTO.BMP", B("new")));
  // Putting "PHOTO.BMP" replaces the entry, and the listing takes the spelling of the latest
  // write.
  EXPECT_EQ(s.LiveNames(), (std::vector<std::string>{"PHOTO.BMP", "\xC9t\xE9.txt"}));
  FileTime t;
  EXPECT_TRUE(s.GetEntryTime("photo.BMP", t));
}

TEST(StorageNames, FoldTheLettersOfWindows1252) {
  EXPECT_TRUE(SameName("\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF"));  // ŠŒŽŸ / šœžÿ
  EXPECT_TRUE(SameName("\xC0\xDE", "\xE0\xFE"));
  EXPECT_FALSE(SameName("\xD7", "\xF7"));  // × and ÷ are not letters
  EXPECT_FALSE(SameName("\xDF", "ss"));
  EXPECT_FALSE(SameName("a", "ab"));
  EXPECT_LT(CompareNames("Apple", "banana"), 0);
  EXPECT_EQ(CompareNames("ABC", "abc"), 0);
  EXPECT_EQ(NameHash{}("Readme.TXT"), NameHash{}("README.txt"));
  // Only the last path component counts, so the dot in "dir.x" is not an extension, and a
  // backslash separates components.
  EXPECT_EQ(ExtensionOf("dir.x\\pic.JPEG"), "JPEG");
  EXPECT_EQ(ExtensionOf("dir.x\\pic"), "");
  EXPECT_EQ(ChangeExtension("/t/a.stg", ".saved"), "/t/a.saved");
  // The final component "a" has no extension, so ChangeExtension appends one instead of cutting at
  // the folder's dot.
  EXPECT_EQ(ChangeExtension("/t.d/a", ".$$$"), "/t.d/a.$$$");
}

TEST_F(StorageTest, NamesLongerThanTheRecordHoldsAreRefused) {
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  // 260 characters plus the terminator fill the 261-byte name field, while 261 characters do not
  // fit.
  EXPECT_GE(s.CreateEntry(std::string(260, 'n')), 0);
  EXPECT_EQ(s.CreateEntry(std::string(261, 'n')), -1);
  // A name with an embedded NUL could not be stored in the terminated field, so it is refused.
  EXPECT_EQ(s.CreateEntry(std::string("a\0b", 3)), -1);
}

// ---- sharing between handles ------------------------------------------------------------------

struct SharingCase {
  std::uint16_t first;
  std::uint16_t second;
  bool allowed;
};

class SharingTest : public StorageTest, public ::testing::WithParamInterface<SharingCase> {};

TEST_P(SharingTest, SecondOpeningFollowsTheGrantedRights) {
  const SharingCase& c = GetParam();
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  ASSERT_TRUE(PutEntry(s, "e", B("data")));
  std::int32_t first = s.OpenEntry("e", c.first);
  ASSERT_GE(first, 0);
  std::int32_t second = s.OpenEntry("e", c.second);
  // The hex pair in the message names the two modes, with access in the low digit and sharing in
  // the high digit.
  EXPECT_EQ(second >= 0, c.allowed) << std::hex << c.first << " then " << c.second;
  if (second >= 0) s.CloseHandle(second);
  s.CloseHandle(first);
}

// Builds the test name from the two modes in hex, which keeps it to characters gtest accepts.
std::string SharingName(const ::testing::TestParamInfo<SharingCase>& info) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "x%02X_then_x%02X", info.param.first, info.param.second);
  return buf;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharingTest,
    ::testing::Values(SharingCase{0x12, 0x40, false},  // written with sharing exclusive: no reader
                      SharingCase{0x12, 0x12, false}, SharingCase{0x10, 0x40, false},  // exclusive reader
                      SharingCase{0x00, 0x40, false},  // compatibility mode shares nothing
                      SharingCase{0x40, 0x40, true}, SharingCase{0x40, 0x41, true}, SharingCase{0x40, 0x42, true},
                      SharingCase{0x20, 0x20, true},   // deny write twice: both read
                      SharingCase{0x20, 0x42, false},  // deny write: no writer
                      SharingCase{0x20, 0x21, true},   // a writer that shares no writing, beside a reader
                      SharingCase{0x30, 0x40, false},  // deny read: no reader
                      SharingCase{0x30, 0x31, true},   // ... but a writer that shares writing
                      SharingCase{0x41, 0x10, true},   // a reader that shares nothing, next to a writer only
                      SharingCase{0x40, 0x10, false},  // ... but not next to a reader
                      SharingCase{0x42, 0x20, true},   // only the access asked for is checked
                      SharingCase{0x42, 0x32, false}),
    SharingName);

TEST_F(StorageTest, ClosingAHandleAllowsTheNextOpening) {
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  ASSERT_TRUE(PutEntry(s, "e", B("data")));
  std::int32_t writer = s.OpenEntry("e", kReadWriteExclusive);
  ASSERT_GE(writer, 0);
  // While the exclusive writer is open, even a reader that denies nothing is refused.
  EXPECT_EQ(s.OpenEntry("e", kReadDenyNone), -1);
  s.CloseHandle(writer);
  EXPECT_GE(s.OpenEntry("e", kReadDenyNone), 0);
}

TEST_F(StorageTest, ClosingKeepsTheGrantedSharing) {
  // Closing clears the granted access only; the sharing granted before stays with the entry.
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  ASSERT_TRUE(PutEntry(s, "e", B("data")));
  // The handle is closed at once, so only the sharing it granted stays with the entry.
  s.CloseHandle(s.OpenEntry("e", fmOpenRead | fmShareDenyWrite));  // shares reading
  std::int32_t writer = s.OpenEntry("e", kReadWriteExclusive);
  ASSERT_GE(writer, 0);
  // The reader is admitted beside the exclusive writer, following the sharing recorded by the
  // closed handle.
  EXPECT_GE(s.OpenEntry("e", kReadDenyNone), 0);
}

TEST_F(StorageTest, BadHandlesAndModes) {
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  ASSERT_TRUE(PutEntry(s, "e", B("data")));
  std::uint8_t buf[4];
  // No handle has been opened yet, so slot 0 is still closed.
  EXPECT_EQ(s.ReadHandle(0, buf, 4), -1);  // closed slot
  EXPECT_EQ(s.ReadHandle(-1, buf, 4), -1);
  EXPECT_EQ(s.WriteHandle(99, buf, 4), -1);
  EXPECT_EQ(s.SeekHandle(99, 0, 0), -1);
  EXPECT_FALSE(s.TruncateHandle(99));
  EXPECT_FALSE(s.CloseHandle(99));
  EXPECT_EQ(s.OpenEntry("missing", kReadDenyNone), -1);
  // 0x03 is not an access value, and 0x50 is not a sharing value.
  EXPECT_EQ(s.OpenEntry("e", 0x03), -1);  // no such access
  EXPECT_EQ(s.OpenEntry("e", 0x50), -1);  // no such sharing
}

TEST_F(StorageTest, HandleSlotsAreNotReusedUntilTheTableEmpties) {
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  ASSERT_TRUE(PutEntry(s, "e", B("d")));
  std::int32_t a = s.OpenEntry("e", kReadDenyNone);
  std::int32_t b = s.OpenEntry("e", kReadDenyNone);
  s.CloseHandle(a);
  std::int32_t c = s.OpenEntry("e", kReadDenyNone);
  // Slot a is free but not reused while b is still open.
  EXPECT_GT(c, b);
  s.CloseHandle(b);
  s.CloseHandle(c);
  std::int32_t last = -1;
  for (int i = 0; i < 2100; ++i) {
    last = s.OpenEntry("e", kReadDenyNone);
    ASSERT_GE(last, 0);
    s.CloseHandle(last);
  }
  // Each of the 2100 openings closes at once, emptying the table. Numbering restarts, so the last
  // index stays below 2000.
  EXPECT_LT(last, 2000);  // the empty table was compacted
}

// ---- reading, writing, seeking, truncating ----------------------------------------------------

TEST_F(StorageTest, HandlesWorkOnACopyOfTheEntry) {
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  ASSERT_TRUE(PutEntry(s, "e", B("0123456789")));
  std::int32_t h = s.OpenEntry("e", fmOpenReadWrite | fmShareDenyNone);
  std::int32_t r = s.OpenEntry("e", kReadDenyNone);
  char buf[16] = {};
  // Seek origins are 0 from the start, 1 from the current position and 2 from the end.
  EXPECT_EQ(s.SeekHandle(h, 4, 0), 4);
  EXPECT_EQ(s.WriteHandle(h, "AB", 2), 2);
  // After seeking to 4 and writing 2 bytes the position is 6, so -1 from the current position
  // gives 5.
  EXPECT_EQ(s.SeekHandle(h, -1, 1), 5);
  EXPECT_EQ(s.ReadHandle(h, buf, 3), 3);
  // Reading from 5 gives the written B, then the untouched 6 and 7.
  EXPECT_EQ(std::string(buf, 3), "B67");
  EXPECT_EQ(s.SeekHandle(h, 0, 2), 10);
  // 10 - 11 would be before the start, so the seek fails and returns -1.
  EXPECT_EQ(s.SeekHandle(h, -11, 2), -1);
  EXPECT_EQ(s.SeekHandle(h, 2, 0), 2);
  EXPECT_EQ(s.ReadHandle(r, buf, 16), 10);  // the other handle still sees the old data
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  // Closing the writing handle stores its copy as the entry.
  EXPECT_TRUE(s.CloseHandle(h));
  s.CloseHandle(r);
  Bytes data;
  ASSERT_TRUE(GetEntry(s, "e", data));
  EXPECT_EQ(data, B("0123AB6789"));
}

TEST_F(StorageTest, WritingPastTheEndFillsWithZeros) {
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  std::int32_t h = s.CreateEntry("e");
  s.SeekHandle(h, 3, 0);
  s.WriteHandle(h, "x", 1);
  s.CloseHandle(h);
  Bytes data;
  ASSERT_TRUE(GetEntry(s, "e", data));
  // Seeking to 3 and writing one byte fills positions 0 to 2 with zeros.
  EXPECT_EQ(data, Bytes({0, 0, 0, 'x'}));
}

TEST_F(StorageTest, TruncatingCutsTheEntryAtThePosition) {
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "a", B("0123456789")));
    ASSERT_TRUE(PutEntry(s, "b", B("bb")));
  }
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    std::int32_t h = s.OpenEntry("a", kReadWriteExclusive);
    s.SeekHandle(h, 4, 0);
    EXPECT_TRUE(s.TruncateHandle(h));
    EXPECT_EQ(s.EntrySize("a"), 4);
    s.CloseHandle(h);  // not written: cut in place
    // A cut in place neither appends new data nor adds a record.
    EXPECT_EQ(s.Records().size(), 2u);
  }
  EXPECT_EQ(AllEntries(path), (std::map<std::string, Bytes>{{"a", B("0123")}, {"b", B("bb")}}));
  {
    // Growing through truncation writes the longer entry out at the close.
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    std::int32_t h = s.OpenEntry("a", kReadWriteExclusive);
    // 6 lies past the 4-byte entry, so truncating there grows it by two zero bytes.
    s.SeekHandle(h, 6, 0);
    EXPECT_TRUE(s.TruncateHandle(h));
    EXPECT_TRUE(s.CloseHandle(h));
  }
  EXPECT_EQ(AllEntries(path), (std::map<std::string, Bytes>{{"a", Bytes({'0', '1', '2', '3', 0, 0})}, {"b", B("bb")}}));
}

TEST_F(StorageTest, HandlesStillOpenWhenTheStorageIsFreedAreDiscarded) {
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "a", B("old")));
  }
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    std::int32_t h = s.OpenEntry("a", kReadWriteExclusive);
    s.WriteHandle(h, "new data", 8);
  }
  // The write went to the handle's copy, which is dropped when the storage is freed, so the entry
  // keeps its old data.
  EXPECT_EQ(AllEntries(path), (std::map<std::string, Bytes>{{"a", B("old")}}));
}

// ---- times -------------------------------------------------------------------------------------

TEST_F(StorageTest, EntryTimesAreFileTimes) {
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  ASSERT_TRUE(PutEntry(s, "e", B("x")));
  FileTime now;
  ASSERT_TRUE(s.GetEntryTime("e", now));
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Ticks are 100 ns, so the tolerance of 5e7 ticks is five seconds.
  EXPECT_NEAR(static_cast<double>(now.ticks), static_cast<double>(FileTimeFromTimespec(ts).ticks), 5e7);

  const FileTime t{133000000000000000ull};  // 2022-06-18
  // Kind 2 sets the time that GetEntryTime reads back.
  ASSERT_TRUE(s.SetEntryTime("e", 2, t));
  FileTime back;
  ASSERT_TRUE(s.GetEntryTime("e", back));
  EXPECT_NEAR(static_cast<double>(back.ticks), static_cast<double>(t.ticks), 1e4);  // within a millisecond
  // 864000000000 ticks is one day, and kind 0 sets the creation time. So modified - created comes
  // to 1.0 day.
  ASSERT_TRUE(s.SetEntryTime("e", 0, FileTime{t.ticks - 864000000000ull}));
  DateTime created, modified;
  ASSERT_TRUE(s.GetEntryDateTimes("e", created, modified));
  EXPECT_NEAR(modified - created, 1.0, 1e-6);
  EXPECT_FALSE(s.GetEntryTime("missing", back));
  EXPECT_FALSE(s.SetEntryTime("missing", 2, t));
}

TEST(StorageTimes, DateTimesCountDaysSince1899) {
  const FileTime epoch{static_cast<std::uint64_t>(kUnixEpochTicks)};
  // The local offset from UTC at the Unix epoch, in days, because date-times are in local time.
  const double offset_days = static_cast<double>([] {
                               std::time_t t = 0;
                               std::tm tm{};
                               localtime_r(&t, &tm);
                               return tm.tm_gmtoff;
                             }()) /
                             86400.0;
  // 25569 days separate the date-time origin from the Unix epoch.
  EXPECT_NEAR(FileTimeToDateTime(epoch), 25569.0 + offset_days, 1e-9);
  // Dividing by 10000 compares the round trip to the millisecond.
  EXPECT_EQ(DateTimeToFileTime(FileTimeToDateTime(FileTime{133000000000000000ull})).ticks / 10000,
            133000000000000000ull / 10000);
}

TEST_F(StorageTest, TheFileTakesTheTimeOfTheLastChange) {
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "e", B("x")));
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The file's modification time must lie within five seconds of now.
  EXPECT_LE(std::llabs(static_cast<long long>(st.st_mtim.tv_sec - now.tv_sec)), 5);
}

// ---- the storage's own open mode ----------------------------------------------------------------

TEST_F(StorageTest, AReadOnlyStorageCannotChangeItsFile) {
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "a", B("aa")));
  }
  const Bytes before = ReadFile(path);
  {
    TFileStorageSystem s(path, kReadDenyNone);
    // The entry cannot be written back under a read-only opening, so PutEntry fails and records an
    // error.
    EXPECT_FALSE(PutEntry(s, "b", B("bb")));  // the close cannot write
    EXPECT_FALSE(s.LastError().empty());
    EXPECT_FALSE(s.Close());
  }
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(StorageTest, OtherOpeningsOfTheFileFollowItsOpenMode) {
  TFileStorageSystem writer(path, kReadWriteExclusive);
  ASSERT_TRUE(PutEntry(writer, "a", B("aa")));
  TFileStorageSystem reader(path, kReadDenyNone);
  // The exclusive writer holds the file, so the reader's lazy opening throws.
  EXPECT_THROW(reader.EntryExists("a"), StorageError);
  ASSERT_TRUE(writer.Close());
  EXPECT_TRUE(reader.EntryExists("a"));

  TFileStorageSystem deny_write(path, fmOpenRead | fmShareDenyWrite);
  // These storages open only on first use, so second opens here and deny_write only at the next
  // line.
  TFileStorageSystem second(path, fmOpenRead | fmShareDenyWrite);
  EXPECT_TRUE(second.EntryExists("a"));  // readers share reading
  TFileStorageSystem third(path, fmOpenReadWrite | fmShareDenyNone);
  EXPECT_TRUE(deny_write.EntryExists("a"));
  EXPECT_THROW(third.EntryExists("a"), StorageError);  // a writer, where writing is denied
}

TEST_F(StorageTest, CreateModeEmptiesTheStorage) {
  {
    TFileStorageSystem s(path, kReadWriteDenyWrite);
    ASSERT_TRUE(PutEntry(s, "a", B("aaaaaaaaaa")));
  }
  {
    TFileStorageSystem s(path, fmCreate);
    EXPECT_FALSE(s.EntryExists("a"));
  }
  EXPECT_EQ(ReadFile(path), Bytes(16, 0));
  {
    // 0xFFFF is accepted as an open mode, and writing through it works.
    TFileStorageSystem s(path, 0xFFFF);
    ASSERT_TRUE(PutEntry(s, "b", B("b")));
  }
  // 315 = 17 (header + one byte of data) + 4 + 294. The earlier entry is gone.
  EXPECT_EQ(FileSize(path), 17 + 4 + 294);
  EXPECT_EQ(AllEntries(path), (std::map<std::string, Bytes>{{"b", B("b")}}));
}

TEST_F(StorageTest, AStorageInAMissingFolderCannotBeOpened) {
  TFileStorageSystem s(dir / "no/such/folder.stg", kReadWriteDenyWrite);
  try {
    s.EntryExists("a");
    FAIL();
  } catch (const StorageError& e) {
    // Only the start of the message is checked, since the rest depends on the path and the system
    // error.
    EXPECT_NE(std::string(e.what()).find("Cannot create file \""), std::string::npos) << e.what();
  }
  // 0x0003 is no valid access value, so the first use throws.
  TFileStorageSystem bad_mode(path, 0x0003);
  EXPECT_THROW(bad_mode.EntryExists("a"), StorageError);
}

TEST_F(StorageTest, CloseWritesAndTheStorageReopensOnNextUse) {
  TFileStorageSystem s(path, kReadWriteDenyWrite);
  ASSERT_TRUE(PutEntry(s, "a", B("1")));
  ASSERT_TRUE(s.Close());
  // The size is 315 = 17 + 4 + 294, already written at Close.
  EXPECT_EQ(FileSize(path), 17 + 4 + 294);
  // After Close the same object reopens the file on next use and keeps the earlier entry.
  ASSERT_TRUE(PutEntry(s, "b", B("2")));
  ASSERT_TRUE(s.Close());
  EXPECT_EQ(AllEntries(path), (std::map<std::string, Bytes>{{"a", B("1")}, {"b", B("2")}}));
}

}  // namespace
}  // namespace rudoz::storage::test
