/*
 * Implements a tagged value whose VarType picks how the stored alternative is read. Ordinal kinds
 * and currency keep an int64, with currency in ten-thousandths. Single, Double and Date keep a
 * double, and text keeps a string. The To* conversions try these readings in a fixed order and
 * return no value when none fits. The calendar helpers encode and decode serial date-time values,
 * whole days since 1899-12-30 plus a fraction of a day, through DaysFromCivil.
 */
#include "nativedb/variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/date_time_format.h"

namespace rudoz::nativedb {

namespace {

// Static empty values let Text, ByteValues and Items return a reference that stays valid when the
// variant holds another kind.
const std::string kNoText;
const Bytes kNoBytes;
const VariantList kNoItems;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years start in March here, so February, with its leap day, ends the year. Check:
  // DaysFromCivil(1970, 1, 1) works out to 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// 1899-12-30 is day 0 of the date-time type.
constexpr std::int64_t kEpochOffset = -25569;  // DaysFromCivil(1899, 12, 30)

constexpr double kMsPerDay = 86400000.0;

std::string FormatDouble(double v) {
  char buf[64];
  // to_chars writes the shortest text that reads back to the same double, e.g. 0.1 gives "0.1".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::optional<double> ParseDouble(const std::string& s) {
  // Only spaces are trimmed; from_chars accepts no leading blanks and no '+', so both are removed
  // by hand. "  +1.5 " gives 1.5, while "1.5x" and an all-blank string give no value.
  std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  const char* first = s.data() + b;
  const char* last = s.data() + e + 1;
  if (*first == '+') ++first;
  double v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return v;
}

}  // namespace

Variant Variant::Null() {
  Variant v;
  v.type_ = VarType::Null;
  return v;
}

Variant Variant::Single(float v) {
  Variant r(static_cast<double>(v));
  r.type_ = VarType::Single;
  return r;
}

Variant Variant::Currency(double v) {
  // The bound keeps v * 10000 inside the int64 range. Non-finite or larger amounts become 0 units,
  // and 12.5 becomes 125000.
  if (!std::isfinite(v) || std::fabs(v) > 9.2e14) return CurrencyUnits(0);
  return CurrencyUnits(std::llround(v * 10000.0));
}

Variant Variant::CurrencyUnits(std::int64_t tenThousandths) {
  Variant r;
  r.type_ = VarType::Currency;
  r.value_ = tenThousandths;
  return r;
}

Variant Variant::Date(double dateTime) {
  Variant r(dateTime);
  r.type_ = VarType::Date;
  return r;
}

Variant Variant::OleStr(std::string ansi) {
  Variant r(std::move(ansi));
  r.type_ = VarType::OleStr;
  return r;
}

bool Variant::IsOrdinal() const {
  switch (type_) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
    case VarType::Boolean:
      return true;
    default:
      return false;
  }
}

std::int64_t Variant::CurrencyUnits() const { return type_ == VarType::Currency ? std::get<std::int64_t>(value_) : 0; }

std::optional<double> Variant::ToDouble() const {
  // Currency is tested first because it stores an int64 but is not ordinal; 125000 units read back
  // as 12.5.
  if (type_ == VarType::Currency) return static_cast<double>(CurrencyUnits()) / 10000.0;
  if (IsOrdinal()) return static_cast<double>(std::get<std::int64_t>(value_));
  if (const double* d = std::get_if<double>(&value_)) return *d;
  if (IsText()) return ParseDouble(Text());
  return std::nullopt;
}

std::optional<std::int64_t> Variant::ToInt64() const {
  if (IsOrdinal()) return std::get<std::int64_t>(value_);
  // Text is tried as an exact integer first, so digits beyond double precision, such as
  // "9007199254740993", are kept.
  if (IsText()) {
    const std::string& s = Text();
    std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    if (b != std::string::npos) {
      std::int64_t v = 0;
      const char* first = s.data() + b;
      if (*first == '+') ++first;
      auto [ptr, ec] = std::from_chars(first, s.data() + e + 1, v);
      if (ec == std::errc() && ptr == s.data() + e + 1) return v;
    }
  }
  auto d = ToDouble();
  if (!d || !std::isfinite(*d) || std::fabs(*d) >= 9.2e18) return std::nullopt;
  // Rounded half to even, as the platform converts floating values to integers.
  return static_cast<std::int64_t>(std::nearbyint(*d));
}

std::optional<bool> Variant::ToBool() const {
  // "TRUE" or "False" match in any case but without blanks. Other text is read as a number, so "0"
  // is false, "2" is true, and " true" or "yes" give no value.
  if (IsText()) {
    std::string s = Text();
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "true") return true;
    if (s == "false") return false;
  }
  auto d = ToDouble();
  if (!d) return std::nullopt;
  return *d != 0;
}

std::optional<std::string> Variant::ToText() const {
  switch (type_) {
    case VarType::String:
    case VarType::OleStr:
      return Text();
    case VarType::Boolean:
      return std::get<std::int64_t>(value_) ? "True" : "False";
    case VarType::Date: {
      const platform::DateTimeParts p = platform::DecodeDateTime(std::get<double>(value_));
      // Midnight is tested first, so the value 0 prints as "1899-12-30"; a time on day 0 prints as
      // the time alone.
      if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.millisecond == 0)
        return platform::FormatDateTime("yyyy-mm-dd", std::get<double>(value_));
      if (p.year == 1899 && p.month == 12 && p.day == 30)
        return platform::FormatDateTime("hh:nn:ss", std::get<double>(value_));
      return platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", std::get<double>(value_));
    }
    default:
      break;
  }
  if (IsOrdinal()) return std::to_string(std::get<std::int64_t>(value_));
  if (auto d = ToDouble()) return FormatDouble(*d);
  return std::nullopt;
}

const std::string& Variant::Text() const {
  const std::string* s = std::get_if<std::string>(&value_);
  return s ? *s : kNoText;
}
const Bytes& Variant::ByteValues() const {
  const Bytes* b = std::get_if<Bytes>(&value_);
  return b ? *b : kNoBytes;
}
const VariantList& Variant::Items() const {
  const VariantList* l = std::get_if<VariantList>(&value_);
  return l ? *l : kNoItems;
}

bool IsValidDate(int year, int month, int day) {
  // Years outside 1 to 9999 are invalid, so EncodeDate returns 0 for them.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Gregorian rule: 1900 has a 28-day February, 2000 a 29-day one.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

double EncodeDate(int year, int month, int day) {
  // An invalid date gives 0, the same value as 1899-12-30. Example: 1900-01-01 is day -25567 from
  // 1970, minus -25569, giving 2.
  if (!IsValidDate(year, month, day)) return 0;
  return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                             kEpochOffset);
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
  // The result is a fraction of a day and is not range-checked: 12:00:00.000 gives 0.5, and 36
  // hours gives 1.5.
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
}

DateParts DecodeDate(double dateTime) {
  const platform::DateTimeParts p = platform::DecodeDateTime(dateTime);
  return {p.year, p.month, p.day};
}

TimeParts DecodeTime(double dateTime) {
  const platform::DateTimeParts p = platform::DecodeDateTime(dateTime);
  return {p.hour, p.minute, p.second, p.millisecond};
}

int DayOfWeek(int year, int month, int day) {
  // The result runs from 0 for Sunday to 6 for Saturday. Adding 7 corrects the negative remainder
  // of dates before 1970: 1969-12-31 gives 3, a Wednesday.
  std::int64_t z = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // 1970-01-01 was a Thursday (4).
  return static_cast<int>(((z % 7) + 7 + 4) % 7);
}

int DayOfYear(int year, int month, int day) {
  // The result is the difference between the day counts of the date and of January 1 of the same
  // year.
  return static_cast<int>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                          DaysFromCivil(year, 1, 1));
}

}  // namespace rudoz::nativedb
