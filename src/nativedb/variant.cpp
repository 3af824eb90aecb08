#include "nativedb/variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace rudoz::nativedb {

namespace {

const std::string kNoText;
const Bytes kNoBytes;
const VariantList kNoItems;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// 1899-12-30 is day 0 of the date-time type.
constexpr std::int64_t kEpochOffset = -25569;  // DaysFromCivil(1899, 12, 30)

constexpr double kMsPerDay = 86400000.0;

// Whole milliseconds of the day, rounded, and the day they belong to.
void SplitDateTime(double dt, std::int64_t& days, std::int64_t& ms) {
  if (!std::isfinite(dt) || std::fabs(dt) > 3e6) {
    days = 0;
    ms = 0;
    return;
  }
  days = static_cast<std::int64_t>(std::trunc(dt));
  double frac = std::fabs(dt - static_cast<double>(days));
  ms = std::llround(frac * kMsPerDay);
  if (ms >= static_cast<std::int64_t>(kMsPerDay)) {
    ms -= static_cast<std::int64_t>(kMsPerDay);
    days += dt < 0 ? -1 : 1;
  }
}

std::string FormatDouble(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::optional<double> ParseDouble(const std::string& s) {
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
  if (type_ == VarType::Currency) return static_cast<double>(CurrencyUnits()) / 10000.0;
  if (IsOrdinal()) return static_cast<double>(std::get<std::int64_t>(value_));
  if (const double* d = std::get_if<double>(&value_)) return *d;
  if (IsText()) return ParseDouble(Text());
  return std::nullopt;
}

std::optional<std::int64_t> Variant::ToInt64() const {
  if (IsOrdinal()) return std::get<std::int64_t>(value_);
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
      double dt = std::get<double>(value_);
      DateParts d = DecodeDate(dt);
      TimeParts t = DecodeTime(dt);
      char buf[48];
      std::int64_t days = 0, ms = 0;
      SplitDateTime(dt, days, ms);
      if (ms == 0) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
      } else if (days == 0) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
      } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute,
                      t.second);
      }
      return std::string(buf);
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
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

double EncodeDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) return 0;
  return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                             kEpochOffset);
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
}

DateParts DecodeDate(double dateTime) {
  std::int64_t days = 0, ms = 0;
  SplitDateTime(dateTime, days, ms);
  DateParts p;
  CivilFromDays(days + kEpochOffset, p.year, p.month, p.day);
  return p;
}

TimeParts DecodeTime(double dateTime) {
  std::int64_t days = 0, ms = 0;
  SplitDateTime(dateTime, days, ms);
  TimeParts t;
  t.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  t.second = static_cast<int>(ms % 60);
  ms /= 60;
  t.minute = static_cast<int>(ms % 60);
  t.hour = static_cast<int>(ms / 60);
  return t;
}

int DayOfWeek(int year, int month, int day) {
  std::int64_t z = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // 1970-01-01 was a Thursday (4).
  return static_cast<int>(((z % 7) + 7 + 4) % 7);
}

int DayOfYear(int year, int month, int day) {
  return static_cast<int>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                          DaysFromCivil(year, 1, 1));
}

}  // namespace rudoz::nativedb
