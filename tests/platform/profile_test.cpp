// INI profile reads and writes: one value changes, the rest of the file stays as it was.
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rudoz::platform {
namespace {

// Gives each test a fresh private directory; path_ names Messages.ini in it, which exists only
// after Write, and TearDown removes the directory with everything in it.
class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "rudoz-profile-XXXXXX").string();
    // mkdtemp fills in XXXXXX in place and creates the directory, so pattern then holds the real
    // path; a null result stops the test before any file is touched.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/Messages.ini";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Binary mode keeps CR LF and a missing final line break exactly as given, which the expected
  // texts depend on.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_, path_;
};

// One write: the file text before it (or none), the key to set in section Messages, its value, and
// the whole file text expected after.
struct WriteCase {
  const char* name;
  const char* before;  // nullptr: no file
  const char* key;
  const char* value;
  const char* after;
};

class ProfileWrites : public ProfileFile, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWrites, ChangeOnlyTheirValue) {
  const WriteCase& c = GetParam();
  if (c.before) Write(c.before);
  ASSERT_TRUE(WritePrivateProfileString("Messages", c.key, c.value, path_));
  EXPECT_EQ(Read(), c.after);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"Messages.ini"});  // no temporary file stays behind
}

// Rows show that a new section goes at the end with the file's own line breaks (LF for an LF file,
// CR LF otherwise), a missing final break is added first, section and key match without letter
// case and with blanks trimmed while the section header keeps its spelling, a new key follows the
// section's last entry ahead of any blank line, and commented lines are neither matched nor
// removed.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileWrites,
    ::testing::Values(WriteCase{"new_file", nullptr, "160004", "6", "[Messages]\r\n160004=6\r\n"},
                      WriteCase{"empty_file", "", "1", "2", "[Messages]\r\n1=2\r\n"},
                      WriteCase{"new_section", "[Other]\r\nA=1\r\n", "1", "2",
                                "[Other]\r\nA=1\r\n[Messages]\r\n1=2\r\n"},
                      WriteCase{"no_final_break", "[Other]\nA=1", "1", "2", "[Other]\nA=1\n[Messages]\n1=2\n"},
                      WriteCase{"replace_value", "[messages]\r\n 160004 = 1 \r\n160005=2\r\n", "160004", "6",
                                "[messages]\r\n160004=6\r\n160005=2\r\n"},
                      WriteCase{"add_at_section_end", "[Messages]\r\n1=2\r\n\r\n[Other]\r\nA=1\r\n", "3", "4",
                                "[Messages]\r\n1=2\r\n3=4\r\n\r\n[Other]\r\nA=1\r\n"},
                      WriteCase{"key_in_other_section_untouched", "[Other]\r\n3=9\r\n[Messages]\r\n", "3", "4",
                                "[Other]\r\n3=9\r\n[Messages]\r\n3=4\r\n"},
                      WriteCase{"comments_and_junk_kept", "; mine\r\njunk line\r\n[Messages]\r\n;3=1\r\n", "3", "4",
                                "; mine\r\njunk line\r\n[Messages]\r\n;3=1\r\n3=4\r\n"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// One read of an integer from section Messages with default 0.
struct ReadCase {
  const char* file;  // nullptr: no file
  const char* key;
  std::int32_t expected;
};

class ProfileReads : public ProfileFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileReads, GiveTheNumberOrTheDefault) {
  if (GetParam().file) Write(GetParam().file);
  EXPECT_EQ(GetPrivateProfileInt("Messages", GetParam().key, 0, path_), GetParam().expected);
}

// Rows show that leading digits are read up to the first non-digit ('12abc' gives 12), no leading
// digit or a leading minus gives 0, surrounding quotes are removed, and of two listings of one key
// the first wins.
INSTANTIATE_TEST_SUITE_P(
    Values, ProfileReads,
    ::testing::Values(ReadCase{nullptr, "1", 0}, ReadCase{"[Messages]\r\n1=6\r\n", "1", 6},
                      ReadCase{"[MESSAGES]\n 1 = 6 \n", "1", 6}, ReadCase{"[Messages]\n1=12abc\n", "1", 12},
                      ReadCase{"[Messages]\n1=abc\n", "1", 0}, ReadCase{"[Messages]\n1=-3\n", "1", 0},
                      ReadCase{"[Messages]\n1=\"7\"\n", "1", 7}, ReadCase{"[Other]\n1=6\n[Messages]\n2=1\n", "1", 0},
                      ReadCase{"[Messages]\n1=6\n1=7\n", "1", 6}));

// The default comes back only for a missing file, section or key; a present key without digits
// gives 0, not the default.
TEST_F(ProfileFile, TheDefaultStandsForAMissingFileSectionOrKey) {
  EXPECT_EQ(GetPrivateProfileInt("Messages", "1", -7, path_), -7);
  Write("[Other]\n1=5\n[Messages]\n2=5\n");
  EXPECT_EQ(GetPrivateProfileInt("Messages", "1", -7, path_), -7);
  EXPECT_EQ(GetPrivateProfileInt("Missing", "2", -7, path_), -7);
  Write("[Messages]\n1=abc\n");
  EXPECT_EQ(GetPrivateProfileInt("Messages", "1", -7, path_), 0);
}

TEST_F(ProfileFile, AFileThatCannotBeWrittenStaysAsItWas) {
  Write("[Messages]\r\n1=2\r\n");
  // With the directory set to read and execute only nothing can be created in it, and the write is
  // expected to be refused and leave the text as it was.
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  // When the check succeeds the refusal cannot be observed, so that part is skipped.
  const bool root = ::access(dir_.c_str(), W_OK) == 0;  // root may write anyway
  if (!root) {
    EXPECT_FALSE(WritePrivateProfileString("Messages", "1", "6", path_));
    EXPECT_EQ(Read(), "[Messages]\r\n1=2\r\n");
  }
  ::chmod(dir_.c_str(), 0700);
  // A file whose directory does not exist is not created, and the write reports failure.
  EXPECT_FALSE(WritePrivateProfileString("Messages", "1", "6", dir_ + "/missing/Messages.ini"));
}

}  // namespace
}  // namespace rudoz::platform
