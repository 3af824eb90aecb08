// The platform's date and time formatting, format letter by format letter.
#include "platform/date_time_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace rudoz::platform {
namespace {

constexpr double kMsPerDay = 86'400'000.0;
// 2008-12-03, a Wednesday, and 14:05:09.007.
constexpr double kDay = 39785;
constexpr double kTime = (((14 * 60 + 5) * 60 + 9) * 1000 + 7) / kMsPerDay;

struct Case {
  const char* format;
  double value;
  const char* expected;
};

class DateTimeFormatCases : public ::testing::TestWithParam<Case> {};

TEST_P(DateTimeFormatCases, GivesTheText) {
  const Case& c = GetParam();
  EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Letters, DateTimeFormatCases,
    ::testing::Values(Case{"yyyy-mm-dd hh:nn:ss.zzz", kDay + kTime, "2008-12-03 14:05:09.007"},
                      Case{"mm/dd/yyyy", kDay + kTime, "12/03/2008"}, Case{"YYYY-MM-DD", kDay, "2008-12-03"},
                      Case{"d/m/yy", kDay, "3/12/08"}, Case{"dddd, mmmm d", kDay, "Wednesday, December 3"},
                      Case{"ddd mmm", kDay, "Wed Dec"},
                      // "m" straight after an hour means minutes, also across the separator
                      Case{"hh:mm", kDay + kTime, "14:05"}, Case{"h:n:s.z", kDay + kTime, "14:5:9.7"},
                      // the 12-hour clock
                      Case{"h:nn am/pm", kDay + kTime, "2:05 pm"}, Case{"h AM/PM", kDay + 0.5 / 24, "12 AM"},
                      Case{"ha/p", kDay + kTime, "2p"},
                      // quoted text stands as it is
                      Case{"'at' hh", kDay + kTime, "at 14"}, Case{"\"yyyy\" yyyy", kDay, "yyyy 2008"},
                      // the day count's origin, a leap day, days before the origin
                      Case{"yyyy-mm-dd hh:nn:ss.zzz", 0, "1899-12-30 00:00:00.000"},
                      Case{"yyyy-mm-dd", 36585, "2000-02-29"}, Case{"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
                      // a time that rounds up to midnight belongs to the next day
                      Case{"yyyy-mm-dd hh:nn:ss.zzz", kDay + 86'399'999.6 / kMsPerDay, "2008-12-04 00:00:00.000"},
                      // no number, or beyond the calendar: day 0
                      Case{"yyyy-mm-dd hh:nn", std::numeric_limits<double>::quiet_NaN(), "1899-12-30 00:00"},
                      Case{"yyyy-mm-dd hh:nn", 1e300, "1899-12-30 00:00"}, Case{"yyyy-mm-dd", -1e18, "1899-12-30"}));

}  // namespace
}  // namespace rudoz::platform
