/*
 * Checks the platform's conversion and logging helpers: integer and float parsing, colour names,
 * the recorded ShellExecuteA and the journal file. ShellExecuteA and JournalRecord write to the
 * journal that JournalEntries and JournalClear act on, so both of those tests clear it when they
 * finish.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/color_names.h"
#include "platform/journal.h"
#include "platform/shell_execute.h"
#include "platform/str_to_int.h"

using namespace rudoz;
using namespace rudoz::platform;

TEST(StrToInt, AcceptsThePlatformsForms) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"+7", 7},
      {"  12", 12},
      {"$FF", 255},
      {"0x10", 16},
      {"x1F", 31},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"12 ", std::nullopt},
      {"1.5", std::nullopt},
      {"abc", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  // Hex forms with $, 0x or x take all 32 bits, so $FFFFFFFF is -1. Decimal text past the int32
  // range, trailing spaces and a lone sign or prefix are refused, while leading spaces are
  // allowed.
  for (const Case& c : cases) EXPECT_EQ(TryStrToInt(c.text), c.value) << c.text;
  EXPECT_EQ(StrToIntDef("nope", 8), 8);
  EXPECT_EQ(StrToInt64Def("9223372036854775807", 0), 9223372036854775807LL);
  // Float parsing allows spaces on both sides but refuses a value that overflows, such as 1e999.
  EXPECT_EQ(TryStrToFloat("1.5"), 1.5);
  EXPECT_EQ(TryStrToFloat(" 2 "), 2.0);
  EXPECT_EQ(TryStrToFloat("x"), std::nullopt);
  EXPECT_EQ(TryStrToFloat("1e999"), std::nullopt);
}

TEST(ColorNames, NamesAndNumbers) {
  struct Case {
    const char* text;
    std::optional<TColor> color;
  } cases[] = {
      {"clRed", 0x0000FF},         {"CLRED", 0x0000FF},
      {"clNavy", 0x800000},        {"clBtnFace", 0x8000000F},
      {"clBtnShadow", 0x80000010}, {"clWindowFrame", 0x80000006},
      {"clLtGray", 0xC0C0C0},      {"clNone", 0x1FFFFFFF},
      {"$00FF8000", 0x00FF8000},   {"255", 0xFF},
      {"clPink", std::nullopt},    {"", std::nullopt},
      {"$GG", std::nullopt},
  };
  // Names match without regard to case, and system colours carry the 0x80000000 bit; other text is
  // read as $ hex or as decimal.
  for (const Case& c : cases) EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
  EXPECT_EQ(ColorToString(0xC0C0C0), "clSilver");  // the first name of a number
  // A number with no name is written as $ and eight hex digits, which StringToColor reads back.
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
  for (TColor color : {clRed, clBtnFace, clWindow, clDefault}) EXPECT_EQ(StringToColor(ColorToString(color)), color);
}

TEST(ShellExecute, RecordsEveryCallAndHandsItToTheOpener) {
  JournalClear();
  std::string opened;
  // The opener's result becomes the return value: true gives a value above 32, and false gives 2.
  SetShellOpener([&](std::string_view file) {
    opened = file;
    return file != "refused";
  });
  EXPECT_GT(ShellExecuteA(0, "open", "https://example.com/a b", "", "/opt/prog", SW_SHOWNORMAL), 32);
  EXPECT_EQ(opened, "https://example.com/a b");
  EXPECT_EQ(ShellExecuteA(0, "open", "refused", "-x", "", SW_SHOWNORMAL), 2);
  SetShellOpener(nullptr);
  // With no opener set, the call still succeeds.
  EXPECT_GT(ShellExecuteA(0, "open", "line\nbreak", "", "", SW_SHOWNORMAL), 32);
  // Every call is journaled, the refused one included. Its arguments are quoted, the show flag is
  // written as 1, and a newline becomes a space.
  const std::vector<std::string> expected = {
      "ShellExecuteA open \"https://example.com/a b\" \"\" \"/opt/prog\" 1",
      "ShellExecuteA open \"refused\" \"-x\" \"\" 1",
      "ShellExecuteA open \"line break\" \"\" \"\" 1",
  };
  EXPECT_EQ(JournalEntries(), expected);
  JournalClear();
}

TEST(Journal, AppendsToTheFileNamedByTheEnvironment) {
  const std::string path = ::testing::TempDir() + "journal_test.txt";
  std::remove(path.c_str());
  // Only lines recorded while RUDOZ_JOURNAL is set reach the file, and each line gets its own
  // newline.
  setenv("RUDOZ_JOURNAL", path.c_str(), 1);
  JournalRecord("first");
  JournalRecord("second");
  unsetenv("RUDOZ_JOURNAL");
  JournalRecord("not in the file");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "first\nsecond\n");
  std::remove(path.c_str());
  JournalClear();
}
