#pragma once
// The two time encodings storage files deal in: the date-time of the directory records (a
// 64-bit float: days since 30 December 1899, the fraction being the local time of day) and the
// platform's file time (100-nanosecond ticks since 1 January 1601, UTC).
#include <cstdint>
#include <ctime>

namespace rudoz::storage {

using DateTime = double;

struct FileTime {
  std::uint64_t ticks = 0;  // 100 ns since 1601-01-01 00:00 UTC
  friend bool operator==(FileTime, FileTime) = default;
};

// 1601-01-01 to 1970-01-01 in ticks, and 1899-12-30 to 1970-01-01 in days.
inline constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;
inline constexpr double kUnixEpochDays = 25569.0;

// The present moment as a local date-time.
DateTime NowDateTime();

// UTC file time <-> local date-time, through the machine's time zone.
DateTime FileTimeToDateTime(FileTime ft);
FileTime DateTimeToFileTime(DateTime dt);

FileTime FileTimeFromTimespec(const timespec& ts);
timespec TimespecFromFileTime(FileTime ft);

}  // namespace rudoz::storage
