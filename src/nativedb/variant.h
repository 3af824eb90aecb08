#pragma once
// The program's one variant value: what a field read from the database gives, what a parameter
// is bound from, and what the SQL abstraction hands to its callers. The type codes are those of
// the platform's variant (VT_*), so a value keeps its kind across every layer; dates are day
// counts from 30 December 1899 with the time of day as fraction, currency is a 64-bit count
// of ten-thousandths.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rudoz::nativedb {

enum class VarType : std::uint16_t {
  Empty = 0,
  Null = 1,
  SmallInt = 2,
  Integer = 3,
  Single = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  OleStr = 8,
  Boolean = 11,
  ShortInt = 16,
  Byte = 17,
  Word = 18,
  LongWord = 19,
  Int64 = 20,
  String = 0x100,
  VariantArray = 0x200C,  // array of variants
  ByteArray = 0x2011,     // array of bytes
};

class Variant;
using VariantList = std::vector<Variant>;
using Bytes = std::vector<std::uint8_t>;

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(std::int32_t v) : type_(VarType::Integer), value_(std::int64_t{v}) {}
  Variant(std::int64_t v) : type_(VarType::Int64), value_(v) {}
  Variant(double v) : type_(VarType::Double), value_(v) {}
  Variant(bool v) : type_(VarType::Boolean), value_(std::int64_t{v ? 1 : 0}) {}
  Variant(std::string v) : type_(VarType::String), value_(std::move(v)) {}
  Variant(const char* v) : Variant(std::string(v)) {}
  Variant(Bytes v) : type_(VarType::ByteArray), value_(std::move(v)) {}
  Variant(VariantList v) : type_(VarType::VariantArray), value_(std::move(v)) {}

  static Variant Null();
  static Variant SmallInt(std::int16_t v) { return Integral(VarType::SmallInt, v); }
  static Variant ShortInt(std::int8_t v) { return Integral(VarType::ShortInt, v); }
  static Variant Byte(std::uint8_t v) { return Integral(VarType::Byte, v); }
  static Variant Word(std::uint16_t v) { return Integral(VarType::Word, v); }
  static Variant LongWord(std::uint32_t v) { return Integral(VarType::LongWord, v); }
  static Variant Single(float v);
  // Rounded to four decimals, as the currency type holds it.
  static Variant Currency(double v);
  static Variant CurrencyUnits(std::int64_t tenThousandths);
  static Variant Date(double dateTime);
  // A wide text, kept as the program's 8-bit text (Windows-1252).
  static Variant OleStr(std::string ansi);

  VarType type() const { return type_; }
  bool IsEmpty() const { return type_ == VarType::Empty; }
  bool IsNull() const { return type_ == VarType::Null; }
  bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
  bool IsOrdinal() const;  // integer kinds, Boolean included
  bool IsText() const { return type_ == VarType::String || type_ == VarType::OleStr; }
  bool IsArray() const { return type_ == VarType::VariantArray; }
  bool IsBytes() const { return type_ == VarType::ByteArray; }

  // Conversions: nullopt when the value has no such form (a text that is not a number, an
  // array, Empty or Null).
  std::optional<std::int64_t> ToInt64() const;
  std::optional<double> ToDouble() const;
  std::optional<bool> ToBool() const;
  // Numbers in their shortest decimal form, Booleans as "True"/"False", dates as
  // "yyyy-mm-dd hh:nn:ss" (the date or the time alone when the other part is zero).
  std::optional<std::string> ToText() const;
  std::int64_t CurrencyUnits() const;  // 0 unless Currency

  // The held text, bytes or array (empty for other kinds).
  const std::string& Text() const;
  const Bytes& ByteValues() const;
  const VariantList& Items() const;

  bool operator==(const Variant& o) const { return type_ == o.type_ && value_ == o.value_; }

 private:
  template <typename T>
  static Variant Integral(VarType t, T v) {
    Variant r;
    r.type_ = t;
    r.value_ = static_cast<std::int64_t>(v);
    return r;
  }
  VarType type_ = VarType::Empty;
  std::variant<std::monostate, std::int64_t, double, std::string, Bytes, VariantList> value_;
};

// Date and time values (TDateTime): whole days since 1899-12-30 plus the fraction of the day.
struct DateParts {
  int year = 0, month = 0, day = 0;  // month and day from 1
};
struct TimeParts {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
bool IsValidDate(int year, int month, int day);  // year 1 to 9999
int DaysInMonth(int year, int month);
// 0 for an invalid date.
double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int millisecond);
DateParts DecodeDate(double dateTime);
TimeParts DecodeTime(double dateTime);
int DayOfWeek(int year, int month, int day);  // Sunday = 0
int DayOfYear(int year, int month, int day);  // 1 January = 0

}  // namespace rudoz::nativedb
