#pragma once
// The platform's date and time formatting (FormatDateTime) with the U.S. English settings. A
// date-time value counts days since 30 December 1899 with the time of day as fraction; before
// that day the whole part counts back and the fraction still runs forward.
//
// Format letters, either letter case: d dd (day), ddd dddd (day name), m mm (month; minutes when
// straight after an hour), mmm mmmm (month name), yy yyyy (year), h hh (hour), n nn (minute),
// s ss (second), z zzz (millisecond), am/pm and a/p (12-hour clock with that marker), "/" and ":"
// (the date and time separators), text in single or double quotes. Every other character
// stands as it is.
#include <string>
#include <string_view>

namespace rudoz::platform {

struct DateTimeParts {
  int year = 0, month = 0, day = 0;  // month and day from 1
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 0;  // Sunday = 0
};
// The calendar parts of a date-time value, the time rounded to the millisecond.
DateTimeParts DecodeDateTime(double dateTime);

std::string FormatDateTime(std::string_view format, double dateTime);

}  // namespace rudoz::platform
