/*
 * Splits a day count into calendar and clock parts and formats them from a picture string.
 * DecodeDateTime separates whole days from milliseconds of the day, and CivilFromDays turns the
 * days into year, month and day. FormatDateTime then walks the picture once, replacing letter runs
 * and am/pm markers and copying everything else.
 */
#include "platform/date_time_format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace rudoz::platform {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int64_t kDaysFrom1899To1970 = 25'569;

constexpr std::array<std::string_view, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kLongMonths = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// Days since 1970-01-01 to the civil date (proleptic Gregorian calendar).
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  // Moves the epoch to 0000-03-01 so that leap days end the year. Trace for 1970-01-01 (z 0): z
  // 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, giving day 1, month 1, year 1970.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts from March, so 10 and 11 are January and February of the following year.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the run of letter c (either case) at position i.
std::size_t RunLength(std::string_view f, std::size_t i, char c) {
  std::size_t n = 0;
  while (i + n < f.size() && Lower(f[i + n]) == c) ++n;
  return n;
}

bool StartsWithLower(std::string_view f, std::size_t i, std::string_view what) {
  if (f.size() - i < what.size()) return false;
  for (std::size_t k = 0; k < what.size(); ++k)
    if (Lower(f[i + k]) != what[k]) return false;
  return true;
}

bool HasAmPm(std::string_view f) {
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] == '\'' || f[i] == '"') {
      const char q = f[i];
      while (++i < f.size() && f[i] != q) {
      }
      continue;
    }
    if (StartsWithLower(f, i, "am/pm") || StartsWithLower(f, i, "a/p")) return true;
  }
  return false;
}

void AppendNumber(std::string& out, int value, int digits) {
  char buf[16];
  // Pads to digits but never cuts: 7 with 2 digits is "07", and 123 with 1 stays "123".
  std::snprintf(buf, sizeof buf, "%0*d", digits, value);
  out += buf;
}

}  // namespace

DateTimeParts DecodeDateTime(double dateTime) {
  DateTimeParts p;
  if (!std::isfinite(dateTime)) return p;
  double whole = std::trunc(dateTime);
  // The time comes from the absolute fraction, so -1.25 is 1899-12-29 at 06:00.
  std::int64_t ms = std::llround(std::fabs(dateTime - whole) * static_cast<double>(kMsPerDay));
  std::int64_t days = static_cast<std::int64_t>(whole);
  // Rounding can reach a whole day, as for 1.9999999999; that day is carried and the clock reads
  // 00:00:00.000.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    days += dateTime < 0 ? -1 : 1;
  }
  CivilFromDays(days - kDaysFrom1899To1970, p.year, p.month, p.day);
  const std::int64_t unixDays = days - kDaysFrom1899To1970;
  // % can be negative in C++, hence the +7: unixDays -1 gives 3, a Wednesday, with Sunday as 0.
  p.dayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  p.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  p.second = static_cast<int>(ms % 60);
  ms /= 60;
  p.minute = static_cast<int>(ms % 60);
  p.hour = static_cast<int>(ms / 60);
  return p;
}

std::string FormatDateTime(std::string_view f, double dateTime) {
  const DateTimeParts p = DecodeDateTime(dateTime);
  // Decided once, so an unquoted am/pm anywhere in the picture makes every h run use the 12-hour
  // clock.
  const bool twelveHour = HasAmPm(f);
  std::string out;
  bool afterHour = false;  // "m" right after an hour means minutes
  std::size_t i = 0;
  while (i < f.size()) {
    const char c = Lower(f[i]);
    if (f[i] == '\'' || f[i] == '"') {
      const char q = f[i++];
      while (i < f.size() && f[i] != q) out += f[i++];
      if (i < f.size()) ++i;
      continue;
    }
    if (StartsWithLower(f, i, "am/pm")) {
      const bool upper = f[i] == 'A';
      out += p.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
      i += 5;
      continue;
    }
    if (StartsWithLower(f, i, "a/p")) {
      const bool upper = f[i] == 'A';
      out += p.hour < 12 ? (upper ? 'A' : 'a') : (upper ? 'P' : 'p');
      i += 3;
      continue;
    }
    std::size_t n = 0;
    switch (c) {
      case 'y':
        n = RunLength(f, i, 'y');
        // For 2024, "yy" prints "24" and "yyy" prints "2024".
        if (n <= 2) {
          AppendNumber(out, p.year % 100, 2);
        } else {
          AppendNumber(out, p.year, 4);
        }
        break;
      case 'm':
        n = RunLength(f, i, 'm');
        // After an hour run, m and mm are minutes: "hh:mm" gives minutes, while "mm/dd" gives the
        // month.
        if (afterHour && n <= 2) {
          AppendNumber(out, p.minute, static_cast<int>(n));
        } else if (n <= 2) {
          AppendNumber(out, p.month, static_cast<int>(n));
        } else {
          out += n == 3 ? kShortMonths[static_cast<std::size_t>(p.month - 1)]
                        : kLongMonths[static_cast<std::size_t>(p.month - 1)];
        }
        break;
      case 'd':
        n = RunLength(f, i, 'd');
        if (n <= 2) {
          AppendNumber(out, p.day, static_cast<int>(n));
        } else {
          out += n == 3 ? kShortDays[static_cast<std::size_t>(p.dayOfWeek)]
                        : kLongDays[static_cast<std::size_t>(p.dayOfWeek)];
        }
        break;
      case 'h': {
        n = RunLength(f, i, 'h');
        int hour = p.hour;
        if (twelveHour) {
          // 0 and 12 both print as 12, and 13 prints as 1.
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        AppendNumber(out, hour, n >= 2 ? 2 : 1);
        break;
      }
      case 'n':
        n = RunLength(f, i, 'n');
        AppendNumber(out, p.minute, n >= 2 ? 2 : 1);
        break;
      case 's':
        n = RunLength(f, i, 's');
        AppendNumber(out, p.second, n >= 2 ? 2 : 1);
        break;
      case 'z':
        n = RunLength(f, i, 'z');
        // z and zz print unpadded; three or more z pad to three digits.
        AppendNumber(out, p.millisecond, n >= 3 ? 3 : 1);
        break;
      case '/':
        n = 1;
        out += '/';
        break;
      case ':':
        n = 1;
        out += ':';
        break;
      default:
        n = 1;
        out += f[i];
        break;
    }
    // afterHour survives ':' and ' ' between hour and minutes and is cleared by any other run;
    // quoted text and am/pm markers leave it unchanged.
    if (c == 'h') {
      afterHour = true;
    } else if (c != ':' && c != ' ') {
      afterHour = false;
    }
    i += n;
  }
  return out;
}

}  // namespace rudoz::platform
