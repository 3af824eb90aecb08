/*
 * Converts the storage file's header, entry records and directory between bytes and structures,
 * and checks a directory read from disk. ParseDirectory tests the header against the file size,
 * decodes the count and reads records in slices through the caller's read function. It keeps only
 * records whose data lies between the header and the directory. EncodeDirectory builds the
 * count-plus-records block that ParseDirectory reads back.
 */
#include "storage/storage_format.h"

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"

namespace rudoz::storage {
namespace {

using platform::LoadLe32;
using platform::LoadLe64;
using platform::StoreLe32;
using platform::StoreLe64;

void PutI64(std::uint8_t* p, std::int64_t v) { StoreLe64(p, static_cast<std::uint64_t>(v)); }
std::int64_t GetI64(const std::uint8_t* p) { return static_cast<std::int64_t>(LoadLe64(p)); }
void PutF64(std::uint8_t* p, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  StoreLe64(p, bits);
}
double GetF64(const std::uint8_t* p) {
  std::uint64_t bits = LoadLe64(p);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// Record layout: deleted flag at byte 0, the 261-byte name field from 1, then four 8-byte fields
// at 262, 270, 278 and 286, ending at 294.
constexpr std::size_t kOffName = 1;
constexpr std::size_t kOffCreated = 262;
constexpr std::size_t kOffModified = 270;
constexpr std::size_t kOffData = 278;
constexpr std::size_t kOffSize = 286;

}  // namespace

void EncodeHeader(const Header& h, std::uint8_t out[kHeaderSize]) {
  PutI64(out, h.directory_offset);
  PutI64(out + 8, h.directory_size);
}

Header DecodeHeader(const std::uint8_t in[kHeaderSize]) { return Header{GetI64(in), GetI64(in + 8)}; }

void EncodeRecord(const EntryRecord& r, std::uint8_t out[kRecordSize]) {
  // Zeroing first pads the name with NULs; names are cut to 260 bytes, so the field's last byte is
  // always NUL.
  std::memset(out, 0, kRecordSize);
  out[0] = r.deleted;
  std::size_t n = std::min(r.name.size(), kMaxNameLength);
  std::memcpy(out + kOffName, r.name.data(), n);
  PutF64(out + kOffCreated, r.created);
  PutF64(out + kOffModified, r.modified);
  PutI64(out + kOffData, r.offset);
  PutI64(out + kOffSize, r.size);
}

EntryRecord DecodeRecord(const std::uint8_t in[kRecordSize]) {
  EntryRecord r;
  r.deleted = in[0];
  const auto* name = reinterpret_cast<const char*>(in + kOffName);
  // strnlen stops at the first NUL or at the field's end, so a field lacking a NUL still gives at
  // most 261 characters.
  r.name.assign(name, strnlen(name, kNameFieldSize));
  r.created = GetF64(in + kOffCreated);
  r.modified = GetF64(in + kOffModified);
  r.offset = GetI64(in + kOffData);
  r.size = GetI64(in + kOffSize);
  return r;
}

ParsedDirectory ParseDirectory(const Header& header, std::int64_t file_size, const ReadAtFn& read) {
  ParsedDirectory out;
  if (header.directory_size == 0) {
    out.valid = true;
    return out;
  }
  const std::int64_t off = header.directory_offset;
  const std::int64_t size = header.directory_size;
  // Example: a 1000-byte file with one record needs size 298 and offset 702; offset 701 fails
  // because the directory would end at 999. The size test precedes the sum, so off + size cannot
  // overflow.
  if (off < kHeaderSize || size < kCountSize || off > file_size || size > file_size - off || off + size != file_size)
    return out;
  std::uint8_t count_bytes[kCountSize];
  if (!read(off, count_bytes, kCountSize)) return out;
  const auto count = static_cast<std::int32_t>(LoadLe32(count_bytes));
  // Dividing instead of multiplying avoids overflow; spare bytes after the last record are
  // accepted.
  if (count < 0 || (size - kCountSize) / kRecordSize < count) return out;
  out.valid = true;

  // Read the records in slices so that a damaged count costs no more memory than the file holds.
  constexpr std::int64_t kSlice = 1024;
  std::vector<std::uint8_t> buffer;
  std::int64_t pos = off + kCountSize;
  for (std::int64_t done = 0; done < count;) {
    std::int64_t n = std::min<std::int64_t>(kSlice, count - done);
    buffer.resize(static_cast<std::size_t>(n * kRecordSize));
    if (!read(pos, buffer.data(), buffer.size())) {
      out.valid = false;
      out.records.clear();
      return out;
    }
    for (std::int64_t i = 0; i < n; ++i) {
      EntryRecord r = DecodeRecord(buffer.data() + i * kRecordSize);
      // A bad record is dropped alone while the directory stays valid.
      if (r.size < 0 || r.offset < kHeaderSize || r.offset > off || r.size > off - r.offset) continue;
      out.records.push_back(std::move(r));
    }
    pos += n * kRecordSize;
    done += n;
  }
  return out;
}

std::vector<std::uint8_t> EncodeDirectory(const std::vector<const EntryRecord*>& records) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(DirectorySizeFor(static_cast<std::int64_t>(records.size()))));
  auto count = static_cast<std::uint32_t>(records.size());
  StoreLe32(out.data(), count);
  std::uint8_t* p = out.data() + kCountSize;
  for (const EntryRecord* r : records) {
    EncodeRecord(*r, p);
    p += kRecordSize;
  }
  return out;
}

}  // namespace rudoz::storage
