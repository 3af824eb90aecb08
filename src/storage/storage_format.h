#pragma once
// The layout of a storage file: a 16-byte header (directory offset, directory size), the
// entries' data, and at the end a directory (a 32-bit count and 294-byte records). All integers
// little-endian.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/date_time.h"

namespace rudoz::storage {

inline constexpr std::int64_t kHeaderSize = 16;
inline constexpr std::int64_t kRecordSize = 294;
inline constexpr std::int64_t kCountSize = 4;
inline constexpr std::size_t kNameFieldSize = 261;  // with its terminating NUL
inline constexpr std::size_t kMaxNameLength = kNameFieldSize - 1;

struct Header {
  std::int64_t directory_offset = 0;
  std::int64_t directory_size = 0;
};

struct EntryRecord {
  std::uint8_t deleted = 0;  // 0 live, anything else deleted
  std::string name;
  DateTime created = 0;
  DateTime modified = 0;
  std::int64_t offset = 0;
  std::int64_t size = 0;

  bool live() const { return deleted == 0; }
  // The end of the entry's data (offset + size); callers only form it for records that passed
  // the directory check, whose sum cannot overflow.
  std::int64_t end() const { return offset + size; }
};

void EncodeHeader(const Header& h, std::uint8_t out[kHeaderSize]);
Header DecodeHeader(const std::uint8_t in[kHeaderSize]);
void EncodeRecord(const EntryRecord& r, std::uint8_t out[kRecordSize]);
EntryRecord DecodeRecord(const std::uint8_t in[kRecordSize]);

inline constexpr std::int64_t DirectorySizeFor(std::int64_t count) { return kCountSize + kRecordSize * count; }

// The records of a directory, read through `read` (which fills `n` bytes at `offset` of the file
// or fails). `valid` is false when the header does not describe a directory that ends exactly at
// the end of the file; the storage then shows no entries. Records whose data would not lie
// between the header and the directory (negative size, offset inside the header, end beyond the
// directory offset) are left out. Nothing is read outside [directory offset, file size).
struct ParsedDirectory {
  bool valid = false;
  std::vector<EntryRecord> records;
};
using ReadAtFn = std::function<bool(std::int64_t offset, void* buffer, std::size_t n)>;
ParsedDirectory ParseDirectory(const Header& header, std::int64_t file_size, const ReadAtFn& read);

// The directory bytes (count and records) for a list of records.
std::vector<std::uint8_t> EncodeDirectory(const std::vector<const EntryRecord*>& records);

}  // namespace rudoz::storage
