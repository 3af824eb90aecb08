/*
 * Tests the date helpers that work on day serials counted from 1899-12-30. TryEncodeDate turns a
 * year, month and day into a serial, and TryDecodeDate turns a serial back. FormatDateWithPattern
 * renders a serial with Windows pattern letters. FormatShortDate renders it with the short date
 * format from the user's settings in a fake workstation.
 */
#include "dblog/short_date.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/workstation_builder.h"

namespace rudoz {
namespace {

using testing::ScopedWorkstation;
using testing::WorkstationBuilder;

TEST(TryEncodeDate, DaysSinceThePlatformsOrigin) {
  // d starts at -1, so the first check proves the encoder wrote 0 and did not leave the value as
  // it was.
  double d = -1;
  ASSERT_TRUE(TryEncodeDate(1899, 12, 30, d));
  EXPECT_EQ(d, 0);
  ASSERT_TRUE(TryEncodeDate(2008, 12, 3, d));
  EXPECT_EQ(d, 39785);
  ASSERT_TRUE(TryEncodeDate(1, 1, 1, d));
  // 1 January of year 1 is the first date accepted, 693593 days before day zero.
  EXPECT_EQ(d, -693593);
  ASSERT_TRUE(TryEncodeDate(9999, 12, 31, d));
  // 31 December 9999 is the last date accepted.
  EXPECT_EQ(d, 2958465);
  // 2000 is a leap year because it divides by 400, while 1900 in the loop below is not a leap
  // year.
  ASSERT_TRUE(TryEncodeDate(2000, 2, 29, d));
  // Each of these is refused: a 29 February in a non-leap year, month 13, month 0, year 0, year
  // 10000 and 31 April.
  for (auto [y, m, dd] :
       {std::tuple{1900, 2, 29}, {2008, 13, 1}, {2008, 0, 1}, {0, 1, 1}, {10000, 1, 1}, {2008, 4, 31}})
    EXPECT_FALSE(TryEncodeDate(y, m, dd, d)) << y << "-" << m << "-" << dd;
}

TEST(TryDecodeDate, RoundTripsAcrossTheRange) {
  // The values cover a negative serial, day zero, 59 and 60 (28 February and 1 March 1900, with no
  // 29 February between), a fractional serial and the last day.
  for (double v : {-693593.0, -1.0, 0.0, 59.0, 60.0, 39785.0, 39785.75, 2958465.0}) {
    int y, m, d;
    ASSERT_TRUE(TryDecodeDate(v, y, m, d)) << v;
    double back = 0;
    ASSERT_TRUE(TryEncodeDate(y, m, d, back));
    // The time fraction is dropped: 39785.75 decodes to 2008-12-03, which encodes back to 39785.
    EXPECT_EQ(back, std::trunc(v));
  }
  int y, m, d;
  // One past the last serial is refused, and so is NaN.
  EXPECT_FALSE(TryDecodeDate(2958466.0, y, m, d));
  EXPECT_FALSE(TryDecodeDate(NAN, y, m, d));
}

TEST(FormatDateWithPattern, WindowsPatternLetters) {
  double d = 0;
  ASSERT_TRUE(TryEncodeDate(2008, 12, 3, d));
  struct Case {
    const char* pattern;
    const char* text;
  } const cases[] = {
      {"M/d/yyyy", "12/3/2008"}, {"dd.MM.yyyy", "03.12.2008"},  {"yyyy-MM-dd", "2008-12-03"},
      {"d/M/yy", "3/12/08"},     {"ddd, MMM d", "Wed, Dec 3"},  {"dddd d MMMM y", "Wednesday 3 December 8"},
      {"'Day' d", "Day 3"},      {"d 'o''clock'", "3 o'clock"}, {"gg yyyy", "A.D. 2008"},
  };
  // In these cases "yy" gives two digits and "y" gives the year with no leading zero. Quoted text
  // is copied as it stands, a doubled quote inside quotes gives one quote, and "gg" gives the era.
  for (const auto& c : cases) EXPECT_EQ(FormatDateWithPattern(d, c.pattern), c.text) << c.pattern;
  // Day zero, 1899-12-30, is a Saturday.
  EXPECT_EQ(FormatDateWithPattern(0, "dddd"), "Saturday");
  // A serial past the supported range formats as an empty string.
  EXPECT_EQ(FormatDateWithPattern(1e12, "d"), "");
}

TEST(FormatShortDate, UsesTheUsersShortDateFormat) {
  double d = 0;
  ASSERT_TRUE(TryEncodeDate(2008, 12, 3, d));
  {
    WorkstationBuilder b;
    ScopedWorkstation ws(b);
    // A workstation with no settings falls back to M/d/yyyy.
    EXPECT_EQ(FormatShortDate(d), "12/3/2008");
  }
  {
    WorkstationBuilder b;
    // ShortDateFormat in the [User] section sets the format for FormatShortDate.
    b.Ini("[User]\nShortDateFormat=dd.MM.yyyy");
    ScopedWorkstation ws(b);
    EXPECT_EQ(FormatShortDate(d), "03.12.2008");
  }
}

}  // namespace
}  // namespace rudoz
