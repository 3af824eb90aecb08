/*
 * Unit tests for the platform toolkit: text trimming, strict decimal parsing, Windows path
 * splitting, little-endian loads and stores, UTF-8/UTF-16 conversion, and the host file helpers.
 * The HostFiles fixture gives each file test a fresh temporary directory and clears any
 * write-point hook afterwards. Those tests drive io::ReplaceFile through injected failures, mode
 * and owner changes, a planted link and leftover temporary files. They check that the target ends
 * up wholly old or wholly new and that no stray files remain.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/host_io.h"
#include "platform/little_endian.h"
#include "platform/text.h"
#include "platform/utf16.h"
#include "platform/windows_path.h"

namespace rudoz::platform {
namespace {

TEST(Toolkit, TrimsAsWindowsAndAsTheProfileReader) {
  // Trim drops the control bytes and blanks at both ends, here 0x01, tab, CR, LF and 0x1f, but
  // keeps the inner blank.
  EXPECT_EQ(Trim("\x01 \t a b\r\n\x1f"), "a b");
  // 0x7f lies above the space, so Trim keeps it.
  EXPECT_EQ(Trim(" \x7f "), "\x7f");
  // TrimBlanks takes spaces and tabs from both ends, plus a CR at the very end.
  EXPECT_EQ(TrimBlanks(" \t[a]\t \r"), "[a]");
  EXPECT_EQ(TrimBlanksLeft("\r a"), "\r a");  // a CR counts only at the end of a line
  // TrimBlanksRight leaves other control bytes such as 0x01 in place.
  EXPECT_EQ(TrimBlanksRight("a\x01"), "a\x01");
}

TEST(Toolkit, ReadsPlainDecimalNumbers) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  // Signs and leading zeros are accepted, while an empty text, a lone sign, a hex prefix and any
  // surrounding blank are rejected; the last four rows sit exactly on and one past each end of the
  // 64-bit range.
  const Case cases[] = {
      {"0", 0},
      {"-17", -17},
      {"+8", 8},
      {"08", 8},
      {"02600", 2600},
      {"", {}},
      {"-", {}},
      {"0x2", {}},
      {" 1", {}},
      {"1 ", {}},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", {}},
      {"-9223372036854775809", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
  // ParseInt applies the same rules within the 32-bit range, so 2147483648, one above INT32_MAX,
  // is rejected.
  EXPECT_EQ(ParseInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(ParseInt("2147483648"), std::nullopt);
}

TEST(Toolkit, SplitsWindowsPaths) {
  // ExtractFilePath keeps the trailing backslash, while ExtractFileDir drops it.
  EXPECT_EQ(ExtractFilePath("C:\\A\\b.txt"), "C:\\A\\");
  EXPECT_EQ(ExtractFileDir("C:\\A\\b.txt"), "C:\\A");
  // At a drive root the backslash stays, so the result still names a directory.
  EXPECT_EQ(ExtractFileDir("C:\\b.txt"), "C:\\");
  // A drive-relative name is split at the colon.
  EXPECT_EQ(ExtractFileName("C:b.txt"), "b.txt");
  EXPECT_EQ(IncludeTrailingDelimiter("C:\\A"), "C:\\A\\");
  EXPECT_EQ(IncludeTrailingDelimiter("C:\\A\\"), "C:\\A\\");
  // An empty path still gets the delimiter.
  EXPECT_EQ(IncludeTrailingDelimiter(""), "\\");
}

TEST(Toolkit, KeepsIntegersLittleEndian) {
  std::uint8_t b[8];
  // Byte 0 receives the least significant byte, 0x08, and byte 7 the most significant, 0x01.
  StoreLe64(b, 0x0102030405060708ull);
  EXPECT_EQ(b[0], 0x08);
  EXPECT_EQ(b[7], 0x01);
  EXPECT_EQ(LoadLe32(b), 0x05060708u);
  // Bytes 6 and 7 hold 0x02 and 0x01, which read little-endian give 0x0102.
  EXPECT_EQ(LoadLe16(b + 6), 0x0102u);
  EXPECT_EQ(LoadLe64(b), 0x0102030405060708ull);
}

TEST(Toolkit, ConvertsUtf16BothWays) {
  std::u16string u;
  // The two-byte é maps to one unit and the four-byte sequence to the surrogate pair D83D DE00.
  ASSERT_TRUE(Utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80", u));
  EXPECT_EQ(u, (std::u16string{u'a', u'\u00E9', 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(u), "a\xC3\xA9\xF0\x9F\x98\x80");
  // Passing true appends a terminating zero unit, seen as the two trailing zero bytes.
  const std::vector<std::uint8_t> bytes = Utf16LeBytes(u"A\u20AC", true);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x41, 0, 0xAC, 0x20, 0, 0}));
  // Utf16FromLe keeps that terminator as an ordinary unit.
  EXPECT_EQ(Utf16FromLe(bytes), (std::u16string{u'A', u'\u20AC', 0}));
  // A lead byte whose continuation byte is missing makes the conversion fail.
  EXPECT_FALSE(Utf8ToUtf16("a\xC3", u));
}

class HostFiles : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so each test gets a fresh, uniquely named directory.
  void SetUp() override {
    char tmpl[] = "/tmp/rudoz-toolkit-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Clearing the hook stops an injected failure from reaching later tests.
    io::SetWritePointHook({});
    std::filesystem::remove_all(dir_);
  }
  // Returns the sorted names of the directory's entries, used to prove that no temporary file was
  // left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir_;
};

TEST_F(HostFiles, ReplacesAWholeFileAndReadsItBack) {
  const std::string path = dir_ + "/f.txt";
  int err = 0;
  ASSERT_TRUE(io::ReplaceFile(path, "old", "test", err));
  // The second, far longer content must replace the file wholly rather than overlay its first
  // three bytes.
  ASSERT_TRUE(io::ReplaceFile(path, std::string(100000, 'n'), "test", err));
  EXPECT_EQ(io::ReadWholeFile(path), std::string(100000, 'n'));
  EXPECT_EQ(Names(), std::vector<std::string>{"f.txt"});
  // A missing file yields no content and reports its errno through the optional out-parameter.
  EXPECT_EQ(io::ReadWholeFile(dir_ + "/missing", &err), std::nullopt);
  EXPECT_EQ(err, ENOENT);
}

// Whichever step fails, the old file stays whole and nothing else is left behind.
TEST_F(HostFiles, AFailedReplacementKeepsTheOldFile) {
  const std::string path = dir_ + "/f.txt";
  int err = 0;
  ASSERT_TRUE(io::ReplaceFile(path, "old", "test", err));
  // Each pass fails just one write step with ENOSPC through the hook and lets the others through.
  for (io::WriteKind kind : {io::WriteKind::Create, io::WriteKind::Write, io::WriteKind::Sync, io::WriteKind::Rename}) {
    io::SetWritePointHook([kind](const io::WritePoint& p) { return p.kind == kind ? ENOSPC : 0; });
    err = 0;
    EXPECT_FALSE(io::ReplaceFile(path, "new", "test", err));
    EXPECT_EQ(err, ENOSPC);
    EXPECT_EQ(io::ReadWholeFile(path), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"f.txt"});
  }
}

// The replaced file keeps its mode and owner; one its owner may not write is not replaced, even
// by root.
TEST_F(HostFiles, AReplacedFileKeepsItsModeAndOwner) {
  const std::string path = dir_ + "/f.txt";
  int err = 0;
  ASSERT_TRUE(io::ReplaceFile(path, "old", "test", err));
  // Changing the owner to arbitrary ids needs root, so this test expects to run with root rights.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(::chown(path.c_str(), 1234, 2345), 0);
  ASSERT_TRUE(io::ReplaceFile(path, "new", "test", err));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 2345u);

  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // Root could write the file, yet ReplaceFile refuses with EACCES because the mode grants its
  // owner no write bit.
  EXPECT_FALSE(io::ReplaceFile(path, "newer", "test", err));
  EXPECT_EQ(err, EACCES);
  EXPECT_EQ(io::ReadWholeFile(path), "new");
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(Names(), std::vector<std::string>{"f.txt"});
}

// A link planted where the temporary file would go must not lead the write elsewhere, and what
// a killed run left behind goes, unless its writer still lives.
TEST_F(HostFiles, TheTemporaryFileIsNewAndStaleOnesGo) {
  const std::string path = dir_ + "/f.txt";
  const std::string victim = dir_ + "/victim";
  int err = 0;
  ASSERT_TRUE(io::ReplaceFile(victim, "precious", "test", err));
  ASSERT_TRUE(io::ReplaceFile(path, "old", "test", err));
  // A symlink to the victim is planted at the path plus ".tmp-" and this process id.
  const std::string planted = path + ".tmp-" + std::to_string(::getpid());
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);

  const pid_t dead = ::fork();
  // The child exits at once and is reaped, so its id names no running process.
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  // A leftover from the dead process, with that pid and a suffix after ".tmp-".
  const std::string stale = path + ".tmp-" + std::to_string(dead) + "-0123456789abcdef";
  // The parent of the test process is alive, so its leftover must survive.
  const std::string live = path + ".tmp-" + std::to_string(::getppid()) + "-0123456789abcdef";
  // ReplaceFile here only serves to create the leftover files.
  ASSERT_TRUE(io::ReplaceFile(stale, "half", "test", err));
  ASSERT_TRUE(io::ReplaceFile(live, "busy", "test", err));

  ASSERT_TRUE(io::ReplaceFile(path, "new", "test", err));
  EXPECT_EQ(io::ReadWholeFile(path), "new");
  EXPECT_EQ(io::ReadWholeFile(victim), "precious");
  struct stat st {};
  // lstat confirms the target is a regular file, not a link left in its place.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_FALSE(io::PathExists(stale));
  EXPECT_TRUE(io::PathExists(live));
}

}  // namespace
}  // namespace rudoz::platform
