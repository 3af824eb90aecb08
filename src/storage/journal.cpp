/*
 * Writes, reads and replays the rollback journal. Begin creates the journal, refusing one that
 * already exists, and flushes a checksummed header holding the original size, a fresh nonce and
 * the file identity. Protect appends each range that is not yet saved as a checksummed segment,
 * flushes, and only then records it in saved_. Commit or Rollback then removes the journal. Read,
 * Plausible and Apply are static, so a later opening can replay a journal left behind: Read keeps
 * the segments up to the first bad one, Plausible checks them against the file, and Apply writes
 * them back and truncates.
 */
#include "storage/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "platform/little_endian.h"

namespace rudoz::storage {
namespace {

constexpr char kMagic[8] = {'R', 'Z', 'S', 'T', 'J', 'N', 'L', '1'};
// Eight bytes of magic plus four 8-byte fields: original size, nonce, identity and header
// checksum.
constexpr std::size_t kHeaderBytes = 40;
// Offset, length and checksum, 8 bytes each, before every segment's data.
constexpr std::size_t kSegmentHead = 24;

using platform::LoadLe64;
using platform::StoreLe64;

// One mixing step: xor in the word, multiply, then fold the high bits down. Every checksum here is
// a chain of these steps.
std::uint64_t Mix(std::uint64_t h, std::uint64_t w) {
  h ^= w;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 31);
}

// Mixes whole 8-byte words read with memcpy in the machine's byte order, then the 0 to 7 remaining
// bytes packed into one word with n in its top byte, then n again. For example, n = 11 mixes one
// word, then bytes 8 to 10 xored with 11 << 56.
std::uint64_t Checksum(std::uint64_t seed, const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = Mix(0x243F6A8885A308D3ull, seed);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = Mix(h, w);
  }
  std::uint64_t tail = 0;
  for (std::size_t k = 0; i + k < n; ++k) tail |= static_cast<std::uint64_t>(p[i + k]) << (8 * k);
  h = Mix(h, tail ^ (static_cast<std::uint64_t>(n) << 56));
  return Mix(h, n);
}

// The seed binds the checksum to the nonce, offset and length, so a segment from another journal,
// or one read at another offset, fails the check.
std::uint64_t SegmentChecksum(std::uint64_t nonce, std::int64_t offset, std::int64_t length, const std::uint8_t* data) {
  std::uint64_t seed = Mix(Mix(nonce, static_cast<std::uint64_t>(offset)), static_cast<std::uint64_t>(length));
  return Checksum(seed, data, static_cast<std::size_t>(length));
}

std::uint64_t NewNonce() {
  std::random_device rd;
  std::uint64_t n = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  n ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  n ^= static_cast<std::uint64_t>(::getpid()) << 17;
  // The final OR makes the nonce odd, so it is never zero.
  return n | 1;
}

}  // namespace

bool Journal::Begin(const std::string& path, std::int64_t original_size, std::uint64_t identity, bool sync, int& err) {
  // O_EXCL makes Begin fail when a journal already exists, so a journal left behind is never
  // overwritten here.
  file_ = io::File::Open(path, O_RDWR | O_CREAT | O_EXCL, err, "journal");
  if (!file_.is_open()) return false;
  path_ = path;
  sync_ = sync;
  original_size_ = original_size;
  nonce_ = NewNonce();
  saved_.clear();
  std::uint8_t head[kHeaderBytes];
  std::memcpy(head, kMagic, 8);
  StoreLe64(head + 8, static_cast<std::uint64_t>(original_size));
  StoreLe64(head + 16, nonce_);
  StoreLe64(head + 24, identity);
  StoreLe64(head + 32, Checksum(0, head, 32));
  bool ok = file_.WriteAt(0, head, kHeaderBytes, "journal header", err);
  // The folder is flushed too, so the journal's name survives a power cut before the storage file
  // is touched.
  if (ok && sync_) ok = file_.Sync("journal header", err) && io::SyncFolderOf(path_, err);
  if (!ok) {
    // The removal error is ignored so that err keeps the first cause.
    int ignored = 0;
    file_.Close();
    io::RemoveFile(path_, "failed journal", ignored);
    return false;
  }
  // Segments are appended from here on.
  end_ = kHeaderBytes;
  return true;
}

bool Journal::Protect(const io::File& main, const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                      int& err) {
  // The parts of the ranges, cut to the original size, that are not saved yet.
  std::vector<std::pair<std::int64_t, std::int64_t>> todo;
  for (auto [offset, length] : ranges) {
    std::int64_t a = std::max<std::int64_t>(offset, 0);
    // A range running past the original size is cut at it; later bytes did not exist before and
    // are removed by the truncation on rollback.
    std::int64_t b = length > original_size_ - offset ? original_size_ : offset + length;
    if (a >= b) continue;
    auto it = saved_.upper_bound(a);
    if (it != saved_.begin()) {
      auto prev = std::prev(it);
      if (prev->second > a) a = prev->second;
    }
    while (a < b) {
      if (it != saved_.end() && it->first <= a) {
        a = std::max(a, it->second);
        ++it;
        continue;
      }
      std::int64_t stop = it == saved_.end() ? b : std::min(b, it->first);
      todo.emplace_back(a, stop);
      a = stop;
    }
  }
  if (todo.empty()) return true;
  std::vector<std::uint8_t> buf;
  for (auto [a, b] : todo) {
    std::int64_t length = b - a;
    buf.resize(kSegmentHead + static_cast<std::size_t>(length));
    // Each original range is read from the storage file before anything may overwrite it.
    if (!main.ReadAt(a, buf.data() + kSegmentHead, static_cast<std::size_t>(length), err)) return false;
    StoreLe64(buf.data(), static_cast<std::uint64_t>(a));
    StoreLe64(buf.data() + 8, static_cast<std::uint64_t>(length));
    StoreLe64(buf.data() + 16, SegmentChecksum(nonce_, a, length, buf.data() + kSegmentHead));
    if (!file_.WriteAt(end_, buf.data(), buf.size(), "journal segment", err)) return false;
    end_ += static_cast<std::int64_t>(buf.size());
  }
  if (sync_ && !file_.Sync("journal segments", err)) return false;
  // Only now may the ranges be overwritten.
  for (auto [a, b] : todo) {
    // When a saved range already starts at a, emplace keeps it and only its end is extended.
    auto it = saved_.emplace(a, b).first;
    if (it->second < b) it->second = b;
    // Merge with neighbours.
    if (it != saved_.begin()) {
      auto prev = std::prev(it);
      // Ranges that exactly touch are joined, keeping saved_ small.
      if (prev->second == it->first) {
        prev->second = it->second;
        saved_.erase(it);
        it = prev;
      }
    }
    auto next = std::next(it);
    if (next != saved_.end() && next->first == it->second) {
      it->second = next->second;
      saved_.erase(next);
    }
  }
  return true;
}

bool Journal::Commit(int& err) {
  file_.Close();
  saved_.clear();
  // Removing the journal is the commit point; its earlier segments are no longer needed.
  if (!io::RemoveFile(path_, "journal (commit)", err)) return false;
  return true;
}

bool Journal::Rollback(io::File& main, int& err) {
  file_.Close();
  saved_.clear();
  // The journal is read back from disk rather than from saved_, so rollback restores exactly what
  // crash recovery would. With no readable header, only the file is removed.
  std::optional<Contents> contents = Read(path_);
  if (contents && !Apply(*contents, main, sync_, err)) return false;
  return io::RemoveFile(path_, "journal (rollback)", err);
}

void Journal::Abandon() {
  // The file stays on disk, so the next opening finds it and replays it.
  file_.Close();
  saved_.clear();
}

std::optional<Journal::Contents> Journal::Read(const std::string& path) {
  int err = 0;
  io::File f = io::File::Open(path, O_RDONLY, err);
  if (!f.is_open()) return std::nullopt;
  std::int64_t size = f.Size(err);
  // A size error or a file shorter than the header means there is no usable journal.
  if (size < static_cast<std::int64_t>(kHeaderBytes)) return std::nullopt;
  std::uint8_t head[kHeaderBytes];
  if (!f.ReadAt(0, head, kHeaderBytes, err)) return std::nullopt;
  if (std::memcmp(head, kMagic, 8) != 0 || LoadLe64(head + 32) != Checksum(0, head, 32)) return std::nullopt;
  Contents out;
  out.original_size = static_cast<std::int64_t>(LoadLe64(head + 8));
  const std::uint64_t nonce = LoadLe64(head + 16);
  out.identity = LoadLe64(head + 24);
  if (out.original_size < 0) return std::nullopt;
  std::int64_t pos = kHeaderBytes;
  // Stops at the first segment that is incomplete, lies outside the original size, cannot be read
  // or fails its checksum. The segments before it are kept.
  while (size - pos >= static_cast<std::int64_t>(kSegmentHead)) {
    std::uint8_t sh[kSegmentHead];
    if (!f.ReadAt(pos, sh, kSegmentHead, err)) break;
    auto offset = static_cast<std::int64_t>(LoadLe64(sh));
    auto length = static_cast<std::int64_t>(LoadLe64(sh + 8));
    if (offset < 0 || length <= 0 || length > size - pos - static_cast<std::int64_t>(kSegmentHead) ||
        offset > out.original_size || length > out.original_size - offset)
      break;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
    if (!f.ReadAt(pos + static_cast<std::int64_t>(kSegmentHead), data.data(), data.size(), err)) break;
    if (LoadLe64(sh + 16) != SegmentChecksum(nonce, offset, length, data.data())) break;
    out.segments.emplace_back(offset, std::move(data));
    pos += static_cast<std::int64_t>(kSegmentHead) + length;
  }
  return out;
}

bool Journal::Plausible(const Contents& contents, const io::File& file) {
  int err = 0;
  // Errors from Identity and Size are ignored; a mismatch simply rejects the journal.
  if (contents.identity != file.Identity(err)) return false;
  std::int64_t reach = file.Size(err);
  for (const auto& [offset, data] : contents.segments)
    reach = std::max(reach, offset + static_cast<std::int64_t>(data.size()));
  // Example: original size 1000 and file now 600 is plausible only if some segment reaches 1000,
  // since bytes lost without being saved cannot be restored.
  return contents.original_size <= reach;
}

bool Journal::Apply(const Contents& contents, io::File& main, bool sync, int& err) {
  // Segments are written in journal order before truncating to the original size.
  for (const auto& [offset, data] : contents.segments)
    if (!main.WriteAt(offset, data.data(), data.size(), "rollback", err)) return false;
  if (!main.Truncate(contents.original_size, "rollback", err)) return false;
  if (sync && !main.Sync("rollback", err)) return false;
  return true;
}

}  // namespace rudoz::storage
