/*
 * Checks how native column type codes and lengths become field types, bound buffer types and
 * sizes, and how variant kinds map to parameter field types and sizes. It also checks how dates
 * travel through the 14-byte timestamp structure. MapColumnType is run for every listed code with
 * and without the low bit set. DateTimeToTimestamp and TimestampToDateTime are checked for a round
 * trip, for day-zero values and for out-of-range parts.
 */
#include "nativedb/type_mapping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rudoz::nativedb {
namespace {

// One column type code and declared length, with the field type, bound type, buffer size and
// display width it must map to.
struct MapCase {
  std::int16_t type;
  std::uint16_t length;
  TNativeFieldType field;
  std::int16_t bound;
  int size;
  int display;
};

class ColumnTypes : public ::testing::TestWithParam<MapCase> {};

TEST_P(ColumnTypes, MapToFieldTypeAndBuffer) {
  const MapCase& c = GetParam();
  // The low bit is ORed into each code, so a set low bit must leave the whole mapping unchanged.
  for (std::int16_t nullable : {0, 1}) {
    ColumnMapping m = MapColumnType(static_cast<std::int16_t>(c.type | nullable), c.length);
    EXPECT_EQ(m.fieldType, c.field) << c.type;
    EXPECT_EQ(m.boundType, c.bound) << c.type;
    EXPECT_EQ(m.size, c.size) << c.type;
    EXPECT_EQ(m.displaySize, c.display) << c.type;
  }
}

// String columns get one byte more than their length, so 40 needs 41 and 8192 needs 8193, while a
// length of 8193 becomes a memo bound with a 4-byte size. Binary columns get two extra bytes, 16
// giving 18. Every date and time type is bound as 390 in 14 bytes. For code 484 the length decides
// between currency and float.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ColumnTypes,
    ::testing::Values(MapCase{384, 4, nftDate, 390, 14, 10}, MapCase{388, 8, nftTime, 390, 14, 8},
                      MapCase{390, 14, nftDateTime, 390, 14, 19}, MapCase{392, 8, nftDateTime, 390, 14, 19},
                      MapCase{448, 40, nftString, 460, 41, 40}, MapCase{452, 1, nftString, 460, 2, 1},
                      MapCase{460, 8192, nftString, 460, 8193, 8192}, MapCase{448, 8193, nftMemo, 460, 4, 0},
                      MapCase{456, 32767, nftMemo, 460, 4, 0}, MapCase{480, 8, nftFloat, 480, 8, 10},
                      MapCase{482, 4, nftFloat, 480, 8, 10}, MapCase{484, 0x020F, nftFloat, 480, 8, 10},
                      MapCase{484, 0x040A, nftCurrency, 480, 8, 10}, MapCase{484, 0x0413, nftCurrency, 480, 8, 10},
                      MapCase{484, 0x0414, nftCurrency, 480, 8, 10}, MapCase{484, 0x0412, nftFloat, 480, 8, 10},
                      MapCase{496, 4, nftInteger, 496, 4, 10}, MapCase{500, 2, nftInteger, 496, 4, 10},
                      MapCase{604, 1, nftInteger, 496, 4, 10}, MapCase{616, 2, nftInteger, 496, 4, 10},
                      MapCase{612, 4, nftInteger, 612, 4, 10}, MapCase{608, 8, nftLargeInt, 608, 8, 10},
                      MapCase{620, 8, nftLargeInt, 608, 8, 10}, MapCase{624, 1, nftBoolean, 624, 1, 5},
                      MapCase{524, 16, nftBytes, 524, 18, 16}, MapCase{528, 32767, nftBlob, 460, 4, 0},
                      MapCase{600, 10, nftUnknown, 0, 0, 0}, MapCase{0, 0, nftUnknown, 0, 0, 0}));

TEST(ColumnTypes, DecimalCarriesPrecisionAndScaleAndLongSizeIsTheCallers) {
  // For 485 the length 0x0413 yields precision 19 and scale 4, while a non-decimal type leaves
  // precision 0. A long type takes its size from the third argument, not from its length.
  ColumnMapping m = MapColumnType(485, 0x0413);
  EXPECT_EQ(m.precision, 19);
  EXPECT_EQ(m.scale, 4);
  EXPECT_EQ(MapColumnType(496, 4).precision, 0);
  EXPECT_EQ(MapColumnType(456, 0, kLongVariableSize).size, 32767);
}

TEST(ParameterTypes, FollowTheVariantKind) {
  struct {
    VarType var;
    TNativeFieldType field;
    int size;
  } cases[] = {
      {VarType::SmallInt, nftInteger, 4}, {VarType::Integer, nftInteger, 4},  {VarType::ShortInt, nftInteger, 4},
      {VarType::Byte, nftInteger, 4},     {VarType::Word, nftInteger, 4},     {VarType::Single, nftFloat, 8},
      {VarType::Double, nftFloat, 8},     {VarType::LongWord, nftFloat, 8},   {VarType::Currency, nftCurrency, 8},
      {VarType::Date, nftDateTime, 14},   {VarType::OleStr, nftString, 8193}, {VarType::String, nftString, 8193},
      {VarType::Boolean, nftBoolean, 1},  {VarType::Int64, nftLargeInt, 8},   {VarType::ByteArray, nftBytes, 32767},
      {VarType::Null, nftUnknown, 0},     {VarType::Empty, nftUnknown, 0},    {VarType::VariantArray, nftUnknown, 0}};
  // Every integer kind shares the 4-byte integer buffer, LongWord goes to an 8-byte float, and the
  // null, empty and array kinds get no field type and no size.
  for (const auto& c : cases) {
    EXPECT_EQ(FieldTypeOfVariant(c.var), c.field) << static_cast<int>(c.var);
    EXPECT_EQ(ParamSize(c.field), c.size) << static_cast<int>(c.var);
  }
  // Memo and blob parameters use 32767 bytes, and date and time parameters use the 14-byte
  // timestamp.
  EXPECT_EQ(ParamSize(nftMemo), 32767);
  EXPECT_EQ(ParamSize(nftBlob), 32767);
  EXPECT_EQ(ParamSize(nftDate), 14);
  EXPECT_EQ(ParamSize(nftTime), 14);
}

TEST(Timestamp, LayoutAndRoundTrip) {
  double dt = EncodeDate(2008, 12, 3) + EncodeTime(14, 5, 9, 250);
  SqlTimestamp ts = DateTimeToTimestamp(dt, nftDateTime);
  std::uint8_t raw[14] = {};
  WriteTimestamp(raw, ts);
  const std::uint8_t want[14] = {0xD8, 0x07, 11,  3 /* Wednesday */, 0x51, 0x01 /* day 337 */, 3, 14, 5, 9, 0x90,
                                 0xD0, 0x03, 0x00 /* 250000 us */};
  // Each of the 14 bytes is compared on its own so that a failure names its position; reading back
  // must then match the original within 1e-9 of a day.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(raw[i], want[i]) << "byte " << i;
  EXPECT_NEAR(TimestampToDateTime(ReadTimestamp(raw)), dt, 1e-9);
}

TEST(Timestamp, ATimeOnDayZeroLeavesTheDateFieldsZero) {
  SqlTimestamp ts = DateTimeToTimestamp(EncodeTime(8, 30, 0, 0), nftDateTime);
  EXPECT_EQ(ts.year, 0);
  EXPECT_EQ(ts.month, 0);
  EXPECT_EQ(ts.day, 0);
  EXPECT_EQ(ts.hour, 8);
  EXPECT_EQ(ts.minute, 30);
  // A date field fills the date even on day 0 and leaves the time out.
  SqlTimestamp d = DateTimeToTimestamp(0.75, nftDate);
  EXPECT_EQ(d.year, 1899);
  EXPECT_EQ(d.month, 11);
  EXPECT_EQ(d.day, 30);
  EXPECT_EQ(d.hour, 0);
}

TEST(Timestamp, InvalidPartsCountAsZero) {
  struct {
    SqlTimestamp ts;
    double want;
  } cases[] = {
      {{2008, 1, 0, 0, 29, 12, 0, 0, 0}, EncodeDate(2008, 2, 29) + EncodeTime(12, 0, 0, 0)},
      {{2007, 1, 0, 0, 29, 12, 0, 0, 0}, EncodeTime(12, 0, 0, 0)},       // no 29 February
      {{2008, 12, 0, 0, 1, 0, 0, 0, 0}, 0},                              // month 12 is out of range
      {{0, 0, 0, 0, 0, 10, 0, 0, 0}, EncodeTime(10, 0, 0, 0)},           // time alone
      {{2008, 0, 0, 0, 1, 24, 0, 0, 0}, EncodeDate(2008, 1, 1)},         // hour 24
      {{2008, 0, 0, 0, 1, 1, 0, 0, 1000000}, EncodeDate(2008, 1, 1)},    // too many microseconds
      {{10000, 0, 0, 0, 1, 0, 0, 0, 999999}, EncodeTime(0, 0, 0, 999)},  // year 10000
  };
  // The month field is zero-based, so year 2008, month 1, day 29 is 29 February. An invalid date
  // or time part contributes 0 while the other part is kept. The last case shows microseconds cut
  // to whole milliseconds, 999999 giving 999.
  for (const auto& c : cases) EXPECT_NEAR(TimestampToDateTime(c.ts), c.want, 1e-9);
}

}  // namespace
}  // namespace rudoz::nativedb
