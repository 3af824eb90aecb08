/*
 * Gives the storage tests a temporary folder, whole-file and stat helpers, and little-endian
 * integer decoding from raw bytes. It also moves entry data in and out of a TFileStorageSystem
 * through its handle calls: create or open, seek, write or read, truncate, close. The entry
 * helpers report failure as false rather than throwing. AllEntries pairs LiveNames with GetEntry
 * to snapshot every entry. Its path overload opens the file read-only with no sharing denied.
 */
#pragma once
// Helpers shared by the storage tests: a temporary folder, whole-file reads and writes, and
// entry reads and writes through the storage's handle operations.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "storage/file_storage.h"

namespace rudoz::storage::test {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters as bytes with no terminator, so B("01234") has five elements.
inline Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters in place, so the template must be a writable array,
    // not a literal.
    char tmpl[] = "/tmp/rudoz-storage-test-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if the folder is already gone.
    std::filesystem::remove_all(path_, ec);
  }
  // Joins with a slash, e.g. dir / "s.stg" gives "<folder>/s.stg".
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // istreambuf_iterator copies every byte, whitespace included; a file that cannot be opened
  // yields an empty vector.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

inline std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  // -1 means stat failed, so a missing file and an empty file (0) stay distinguishable.
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Little-endian: the byte at `at` is the lowest, so bytes 01 02 00 00 00 00 00 00 give 513. The
// caller must supply 8 bytes from `at`, because operator[] does no bounds check.
inline std::int64_t I64At(const Bytes& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(b[at + i]) << (8 * i);
  return static_cast<std::int64_t>(v);
}
inline std::int32_t I32At(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// Creates (or replaces) an entry with the data; true when the data reached the storage.
inline bool PutEntry(TFileStorageSystem& s, std::string_view name, const Bytes& data) {
  // A negative handle means the entry could not be created.
  std::int32_t h = s.CreateEntry(name);
  if (h < 0) return false;
  // Empty data skips the write, so a zero-length entry is still created and closed. Otherwise the
  // full byte count must be written.
  if (!data.empty() &&
      s.WriteHandle(h, data.data(), static_cast<std::int32_t>(data.size())) != static_cast<std::int32_t>(data.size()))
    return false;
  return s.CloseHandle(h);
}

// Replaces the data of an existing entry through OpenEntry (not CreateEntry).
inline bool RewriteEntry(TFileStorageSystem& s, std::string_view name, const Bytes& data) {
  std::int32_t h = s.OpenEntry(name, fmOpenReadWrite | fmShareExclusive);
  if (h < 0) return false;
  // Writing from offset 0 and then truncating at the new position drops any old tail, e.g.
  // rewriting "abcdef" with "xy" leaves "xy".
  s.SeekHandle(h, 0, 0);
  if (!data.empty()) s.WriteHandle(h, data.data(), static_cast<std::int32_t>(data.size()));
  s.TruncateHandle(h);
  return s.CloseHandle(h);
}

inline bool GetEntry(TFileStorageSystem& s, std::string_view name, Bytes& out) {
  std::int32_t h = s.OpenEntry(name, fmOpenRead | fmShareDenyNone);
  if (h < 0) return false;
  out.clear();
  std::uint8_t buf[8192];
  // Reads 8 KiB at a time until ReadHandle returns 0 (end) or a negative value (error).
  for (;;) {
    std::int32_t n = s.ReadHandle(h, buf, sizeof buf);
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  s.CloseHandle(h);
  return true;
}

// Every live entry, by name.
inline std::map<std::string, Bytes> AllEntries(TFileStorageSystem& s) {
  std::map<std::string, Bytes> out;
  for (const std::string& name : s.LiveNames()) {
    Bytes data;
    // Names whose entry cannot be opened are left out of the map rather than stored empty.
    if (GetEntry(s, name, data)) out[name] = data;
  }
  return out;
}

inline std::map<std::string, Bytes> AllEntries(const std::string& path) {
  TFileStorageSystem s(path, fmOpenRead | fmShareDenyNone);
  return AllEntries(s);
}

}  // namespace rudoz::storage::test
