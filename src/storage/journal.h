#pragma once
// The rollback journal kept beside a storage file while it is being changed ("<file>-journal").
// Before the storage overwrites or cuts any byte that the file held when the change began, the
// journal receives the file's original size and the original bytes of that range, and is
// flushed. Removing the journal commits the change. A journal left behind by a process that
// died is "hot": the next opening writes its bytes back and cuts the file to the original size,
// which gives the file exactly as it was before the change began. The storage file's own format
// is untouched; other readers of the format never see the journal.
//
// Journal layout (little-endian): "RZSTJNL1", original size (i64), nonce (u64), the storage
// file's identity (u64, see io::File::Identity), checksum of the preceding 32 bytes (u64); then
// segments: offset (i64), length (i64), checksum (u64) of nonce,
// offset, length and data, then the data. Reading stops at the first segment that is incomplete
// or fails its checksum: it was still being written, so its range was not yet overwritten.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/posix_io.h"

namespace rudoz::storage {

class Journal {
 public:
  static std::string PathFor(const std::string& storage_path) { return storage_path + "-journal"; }

  struct Contents {
    std::int64_t original_size = 0;
    std::uint64_t identity = 0;  // of the file it belongs to: a file made anew under the name is not it
    std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> segments;
  };

  Journal() = default;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal() = default;

  bool active() const { return file_.is_open(); }
  std::int64_t original_size() const { return original_size_; }

  // Creates the journal (it must not exist) for the file `identity` of `original_size` bytes.
  bool Begin(const std::string& path, std::int64_t original_size, std::uint64_t identity, bool sync, int& err);
  // Saves the original bytes of every part of the ranges that lies before the original size and
  // is not saved yet, reading them from `main`; then flushes the journal when anything was added.
  bool Protect(const io::File& main, const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges, int& err);
  bool Protect(const io::File& main, std::int64_t offset, std::int64_t length, int& err) {
    return Protect(main, {{offset, length}}, err);
  }
  // Removes the journal: the change is committed. The caller has flushed the storage file.
  bool Commit(int& err);
  // Writes the saved bytes back into `main` and cuts it to the original size, then removes the
  // journal.
  bool Rollback(io::File& main, int& err);
  // Forgets the journal without touching it (it stays on disk).
  void Abandon();

  // The journal at `path` as far as it is whole; nothing when there is no journal or its header
  // is damaged (then it never protected anything: the header is flushed before the storage file
  // is touched).
  static std::optional<Contents> Read(const std::string& path);
  // Whether journal contents can belong to a file now `file_size` bytes long: every byte the
  // file lost since the change began was saved, so the original size never exceeds both the
  // present size and the end of the saved ranges.
  // It must also belong to that very file (the same identity).
  static bool Plausible(const Contents& contents, const io::File& file);
  // Restores `main` from journal contents and flushes it.
  static bool Apply(const Contents& contents, io::File& main, bool sync, int& err);

 private:
  io::File file_;
  std::string path_;
  bool sync_ = true;
  std::int64_t original_size_ = 0;
  std::uint64_t nonce_ = 0;
  std::int64_t end_ = 0;
  std::map<std::int64_t, std::int64_t> saved_;  // start -> end of saved ranges, disjoint
};

}  // namespace rudoz::storage
