#include "storage/date_time.h"

#include <cmath>

namespace rudoz::storage {
namespace {

long UtcOffsetAt(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  return tm.tm_gmtoff;
}

// Seconds since the Unix epoch (UTC, with fraction) <-> local date-time.
DateTime UnixToDateTime(double unix_seconds) {
  double local = unix_seconds + static_cast<double>(UtcOffsetAt(static_cast<std::time_t>(std::floor(unix_seconds))));
  return local / 86400.0 + kUnixEpochDays;
}

double DateTimeToUnix(DateTime dt) {
  double local = (dt - kUnixEpochDays) * 86400.0;
  // The offset that applies at the UTC instant, found by one refinement step (exact except
  // inside the hour a clock change repeats or skips).
  auto guess = static_cast<std::time_t>(std::floor(local));
  long off = UtcOffsetAt(guess);
  off = UtcOffsetAt(guess - off);
  return local - static_cast<double>(off);
}

}  // namespace

DateTime NowDateTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return UnixToDateTime(static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9);
}

DateTime FileTimeToDateTime(FileTime ft) {
  double unix_seconds = (static_cast<double>(static_cast<std::int64_t>(ft.ticks) - kUnixEpochTicks)) / 1e7;
  return UnixToDateTime(unix_seconds);
}

FileTime DateTimeToFileTime(DateTime dt) {
  // File times run from 1601 (day -109205) to about the year 60000; a date-time outside (or no
  // number at all, as a damaged record may hold) is cut to the nearest end.
  if (!(dt > -109205.0)) return {};
  if (dt > 2.0e7) return FileTime{~std::uint64_t{0}};
  double ticks = std::round(DateTimeToUnix(dt) * 1e7) + static_cast<double>(kUnixEpochTicks);
  if (ticks <= 0) return {};
  if (ticks >= 1.8e19) return FileTime{~std::uint64_t{0}};
  return FileTime{static_cast<std::uint64_t>(ticks)};
}

FileTime FileTimeFromTimespec(const timespec& ts) {
  std::int64_t ticks = static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kUnixEpochTicks;
  return FileTime{ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks)};
}

timespec TimespecFromFileTime(FileTime ft) {
  std::int64_t rel = static_cast<std::int64_t>(ft.ticks) - kUnixEpochTicks;
  std::int64_t sec = rel / 10000000;
  std::int64_t rem = rel % 10000000;
  if (rem < 0) {
    rem += 10000000;
    --sec;
  }
  timespec ts{};
  ts.tv_sec = static_cast<std::time_t>(sec);
  ts.tv_nsec = static_cast<long>(rem * 100);
  return ts;
}

}  // namespace rudoz::storage
