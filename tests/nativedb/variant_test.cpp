/*
 * Checks Variant's kinds and its conversions to integer, double, text and boolean, plus the serial
 * date helpers they rely on. Each case lists the kind and the expected ToInt64 and ToText results,
 * where nullopt means the conversion is refused. The date cases show day serials counted from 30
 * December 1899, and text that leaves out a date or time part that is zero.
 */
#include "nativedb/variant.h"

#include <gtest/gtest.h>

namespace rudoz::nativedb {
namespace {

TEST(Variant, KindsAndConversions) {
  struct {
    Variant v;
    VarType type;
    std::optional<std::int64_t> i;
    std::optional<double> d;
    std::optional<std::string> text;
  } cases[] = {
      {Variant(), VarType::Empty, std::nullopt, std::nullopt, std::nullopt},
      {Variant::Null(), VarType::Null, std::nullopt, std::nullopt, std::nullopt},
      {Variant(42), VarType::Integer, 42, 42.0, "42"},
      {Variant(std::int64_t{-9000000000}), VarType::Int64, -9000000000, -9e9, "-9000000000"},
      {Variant::SmallInt(-3), VarType::SmallInt, -3, -3.0, "-3"},
      {Variant::Byte(255), VarType::Byte, 255, 255.0, "255"},
      {Variant::LongWord(4000000000u), VarType::LongWord, 4000000000, 4e9, "4000000000"},
      {Variant(2.5), VarType::Double, 2, 2.5, "2.5"},  // rounded half to even
      {Variant(3.5), VarType::Double, 4, 3.5, "3.5"},
      {Variant::Currency(12.34567), VarType::Currency, 12, 12.3457, "12.3457"},
      {Variant(true), VarType::Boolean, 1, 1.0, "True"},
      {Variant("17"), VarType::String, 17, 17.0, "17"},
      {Variant(" 1.5 "), VarType::String, 2, 1.5, " 1.5 "},
      {Variant("abc"), VarType::String, std::nullopt, std::nullopt, "abc"},
      {Variant::OleStr("x"), VarType::OleStr, std::nullopt, std::nullopt, "x"},
      {Variant(Bytes{1, 2}), VarType::ByteArray, std::nullopt, std::nullopt, std::nullopt},
      {Variant(VariantList{Variant(1)}), VarType::VariantArray, std::nullopt, std::nullopt, std::nullopt},
      {Variant::Date(EncodeDate(2008, 12, 3)), VarType::Date, 39785, 39785.0, "2008-12-03"},
      {Variant::Date(EncodeDate(2008, 12, 3) + EncodeTime(7, 8, 9, 0)), VarType::Date, 39785, std::nullopt,
       "2008-12-03 07:08:09"},
      {Variant::Date(EncodeTime(23, 59, 59, 0)), VarType::Date, 1, std::nullopt, "23:59:59"},
  };
  // Currency keeps four decimals, so 12.34567 becomes 12.3457. A string with spaces around 1.5
  // converts to numbers but keeps its spaces as text. A time of 23:59:59 alone rounds to day 1 as
  // an integer.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_EQ(c.v.type(), c.type);
    EXPECT_EQ(c.v.ToInt64(), c.i);
    if (c.d) {
      ASSERT_TRUE(c.v.ToDouble());
      EXPECT_NEAR(*c.v.ToDouble(), *c.d, 1e-9);
    }
    EXPECT_EQ(c.v.ToText(), c.text);
  }
}

// Text is read as true or false in any case and "0" as false, and the number 2 counts as true;
// other words and Null give nullopt.
TEST(Variant, BooleanFromTextAndNumbers) {
  EXPECT_EQ(Variant("TRUE").ToBool(), true);
  EXPECT_EQ(Variant("false").ToBool(), false);
  EXPECT_EQ(Variant("0").ToBool(), false);
  EXPECT_EQ(Variant(2).ToBool(), true);
  EXPECT_EQ(Variant("yes").ToBool(), std::nullopt);
  EXPECT_EQ(Variant::Null().ToBool(), std::nullopt);
}

TEST(DateTime, EncodeDecodeAcrossTheRange) {
  struct {
    int y, m, d;
    double serial;
  } cases[] = {{1899, 12, 30, 0}, {1900, 1, 1, 2}, {2000, 2, 29, 36585}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}};
  // Serial 0 is 30 December 1899, so 1 January 1900 is 2, and earlier dates go negative, down to
  // -693593 for 1 January of year 1.
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y;
    DateParts p = DecodeDate(c.serial);
    EXPECT_EQ(p.year, c.y);
    EXPECT_EQ(p.month, c.m);
    EXPECT_EQ(p.day, c.d);
  }
  EXPECT_EQ(EncodeDate(2001, 2, 29), 0);  // invalid
  TimeParts t = DecodeTime(EncodeDate(2020, 5, 6) + EncodeTime(23, 59, 59, 999));
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 59);
  EXPECT_EQ(t.millisecond, 999);
  // DayOfWeek counts Sunday as 0. DayOfYear gives 365 for 31 December of the leap year 2008, so it
  // counts from 0.
  EXPECT_EQ(DayOfWeek(2008, 12, 7), 0);  // a Sunday
  EXPECT_EQ(DayOfYear(2008, 12, 31), 365);
}

}  // namespace
}  // namespace rudoz::nativedb
