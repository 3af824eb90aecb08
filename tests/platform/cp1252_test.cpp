/*
 * Checks the Windows-1252 conversions to and from UTF-8 and UTF-16, including that characters
 * outside the code page, and invalid input, turn into question marks.
 */
#include "platform/cp1252.h"

#include <gtest/gtest.h>

namespace rudoz::cp1252 {
namespace {

TEST(Cp1252, RoundTripsEveryByteThroughUtf8AndUtf16) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(FromUtf8(ToUtf8(all)), all);
  EXPECT_EQ(FromUtf16(ToUtf16(all)), all);
}

TEST(Cp1252, MapsTheHighRangeAsWindowsDoes) {
  EXPECT_EQ(ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(ToUnicode(0x81), U'\u0081');
  EXPECT_EQ(ToUnicode(0xE9), U'\u00E9');
  EXPECT_EQ(ToUtf8("\x80"), "\xE2\x82\xAC");
}

TEST(Cp1252, UnmappableAndInvalidBecomeQuestionMarks) {
  EXPECT_EQ(FromUtf16(u"a\u4E2Db"), "a?b");
  EXPECT_EQ(FromUtf16(u"\U0001F600"), "?");
  // The truncated two-byte sequence at the end gives one question mark per byte.
  EXPECT_EQ(FromUtf8("a\xFF"
                     "b\xE2\x82"),
            "a?b??");
}

}  // namespace
}  // namespace rudoz::cp1252
