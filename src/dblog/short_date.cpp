/*
 * Converts between calendar days and the platform's floating-point date values by counting days
 * from 0001-01-01 and shifting by kOriginOffset, and writes a date value with a Windows date
 * pattern. Encoding checks the day and adds whole days. Decoding removes whole 400-year cycles,
 * then single years and months. The formatter reads the pattern in runs of one repeated letter,
 * choosing a numeric or named form by the run's length, and FormatShortDate gives it the user's
 * short date pattern.
 */
#include "dblog/short_date.h"

#include <cmath>
#include <cstdio>

#include "platform/platform.h"

namespace rudoz {

namespace {

// Days from 0001-01-01 to 1899-12-30, the platform's date origin.
constexpr long kOriginOffset = 693593;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // kDays is indexed by m - 1, so m must be 1 to 12; TryEncodeDate checks the month before
  // calling, and the decode loop never passes December.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 0001-01-01 (day 0) of a valid date.
long DaysFromCivil(int y, int m, int d) {
  long days = 0;
  const long py = y - 1;
  // Days in all whole years before y: 365 each plus the Gregorian leap days. For y = 5, py = 4
  // gives 1460 + 1 = 1461.
  days = py * 365 + py / 4 - py / 100 + py / 400;
  for (int i = 1; i < m; ++i) days += DaysInMonth(y, i);
  return days + d - 1;
}

constexpr const char* kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

std::string Number(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, double& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  // 0001-01-01 is day 0, so it encodes to -693593, the lowest value TryDecodeDate accepts.
  date = static_cast<double>(DaysFromCivil(year, month, day) - kOriginOffset);
  return true;
}

bool TryDecodeDate(double date, int& year, int& month, int& day) {
  if (!std::isfinite(date)) return false;
  // trunc drops the time of day towards zero, so -0.5 becomes 0 and decodes as the origin day, not
  // the day before.
  const double whole = std::trunc(date);
  // Years 1 to 9999 span these day numbers.
  if (whole < -693593.0 || whole > 2958465.0) return false;
  long days = static_cast<long>(whole) + kOriginOffset;
  int y = 1;
  // 400-year cycles of 146097 days, then single years.
  y += static_cast<int>(days / 146097) * 400;
  days %= 146097;
  // y starts on the first year of a 400-year cycle, so IsLeap follows the calendar, and at most
  // 399 single years remain.
  while (days >= (IsLeap(y) ? 366 : 365)) {
    days -= IsLeap(y) ? 366 : 365;
    ++y;
  }
  int m = 1;
  while (days >= DaysInMonth(y, m)) {
    days -= DaysInMonth(y, m);
    ++m;
  }
  year = y;
  month = m;
  // days is counted from 0 within the month, so a remainder of 0 is the 1st.
  day = static_cast<int>(days) + 1;
  return true;
}

std::string FormatDateWithPattern(double date, std::string_view pattern) {
  int y, m, d;
  if (!TryDecodeDate(date, y, m, d)) return {};
  // dayNumber is never negative for a decoded date, so the weekday below stays within 0 to 6.
  const long dayNumber = DaysFromCivil(y, m, d);
  const int weekday = static_cast<int>((dayNumber + 1) % 7);  // 0001-01-01 was a Monday
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    // run counts repeats of c, so "dddd" is one run of 4, and "ddddd" also gives the long name.
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    switch (c) {
      case 'd':
        if (run == 1)
          out += std::to_string(d);
        else if (run == 2)
          out += Number(d, 2);
        else if (run == 3)
          out += kShortDays[weekday];
        else
          out += kLongDays[weekday];
        break;
      case 'M':
        if (run == 1)
          out += std::to_string(m);
        else if (run == 2)
          out += Number(m, 2);
        else if (run == 3)
          out += kShortMonths[m - 1];
        else
          out += kLongMonths[m - 1];
        break;
      // y and yy give the year within its century; three or more y give four digits, so "yyy"
      // prints as "yyyy".
      case 'y':
        if (run == 1)
          out += std::to_string(y % 100);
        else if (run == 2)
          out += Number(y % 100, 2);
        else
          out += Number(y, 4);
        break;
      // A run of g of any length writes the era once.
      case 'g':
        out += "A.D.";
        break;
      case '\'': {
        // Quoted text; a doubled quote inside stands for one quote.
        std::size_t j = i + 1;
        while (j < pattern.size()) {
          if (pattern[j] == '\'') {
            if (j + 1 < pattern.size() && pattern[j + 1] == '\'') {
              out += '\'';
              j += 2;
              continue;
            }
            break;
          }
          out += pattern[j++];
        }
        // i lands after the closing quote; an unclosed quote copies the rest of the pattern, and i
        // then passes the end, which ends the loop.
        i = j + 1;
        continue;
      }
      default:
        // Any other character, repeated or not, is copied, so separators such as "/" and "-" pass
        // through.
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

std::string FormatShortDate(double date) {
  std::string pattern = platform::System().ShortDateFormat();
  if (pattern.empty()) pattern = "M/d/yyyy";
  return FormatDateWithPattern(date, pattern);
}

}  // namespace rudoz
