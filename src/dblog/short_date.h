#pragma once
// Date values as the platform keeps them (days since 30 December 1899 as a floating-point
// number) and their display in the user's short date format.
#include <string>
#include <string_view>

namespace rudoz {

// The date value of a calendar day; false for an impossible date (years 1 to 9999 only).
bool TryEncodeDate(int year, int month, int day, double& date);
// The calendar day of a date value (its whole part); false when it is outside years 1 to 9999.
bool TryDecodeDate(double date, int& year, int& month, int& day);

// A date written with a Windows date pattern: d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy, yyyy,
// g/gg (era), text in single quotes ('' is a quote), every other character as it stands.
// Empty for a date outside years 1 to 9999.
std::string FormatDateWithPattern(double date, std::string_view pattern);

// The date in the user's short date format (the platform's ShortDateFormat, "M/d/yyyy" when the
// user has none).
std::string FormatShortDate(double date);

}  // namespace rudoz
