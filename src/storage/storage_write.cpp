// TFileStorageSystem: changing the host file inside a journaled write session, and freeing.
#include <algorithm>

#include "storage/file_storage.h"
#include "storage/testing.h"

namespace rudoz::storage {

// ---------------------------------------------------------------------------------------------
// Writing the host file: every change runs inside a write session guarded by the journal.

bool TFileStorageSystem::BeginWrite(int& err) {
  // A session already open is joined, so the lock, the stale-journal recovery and the protection
  // of the header and tail happen only once per session.
  if (writing_) return true;
  // A storage that is closed, or was opened without GENERIC_WRITE in access_.access, fails with
  // EBADF.
  if (!opened_ || !(access_.access & GENERIC_WRITE)) {
    err = EBADF;
    return false;
  }
  // With the journal turned off through the testing hook, a session is only the writing_ flag: no
  // lock, no recovery and no check against the disk.
  if (!testing::JournalEnabled()) {
    writing_ = true;
    return true;
  }
  io::OpenGuard guard(file_);
  // The lock attempt does not wait: if another writer holds it, this fails at once with EBUSY.
  if (!io::TryLockWriter(file_)) {
    err = EBUSY;
    return false;
  }
  writer_locked_ = true;
  // Every failure after the lock is taken returns through give_up, which releases the lock and
  // clears writer_locked_. err keeps the cause set by the failing step.
  auto give_up = [&] {
    io::UnlockWriter(file_);
    writer_locked_ = false;
    return false;
  };
  const std::string path = Journal::PathFor(file_name_);
  if (io::PathExists(path)) {
    // Left by a writer that died after this storage was opened: put the file back first.
    std::optional<Journal::Contents> contents = Journal::Read(path);
    // A journal that cannot be read, or that does not plausibly belong to this file, is dropped
    // without being applied, but its file is still removed below.
    if (contents && !Journal::Plausible(*contents, file_)) contents.reset();
    if (contents && !Journal::Apply(*contents, file_, sync_ == SyncPolicy::Full, err)) return give_up();
    if (!io::RemoveFile(path, "stale journal", err)) return give_up();
    // The file may have been put back to an earlier state, so overlay_ is reset.
    overlay_.reset();
  }
  const std::int64_t size = file_.Size(err);
  if (size < 0) return give_up();
  // MatchesDisk compares the current size and header with what this opening last wrote. Any
  // difference means the cached directory would overwrite another opening's changes.
  if (!MatchesDisk(size)) {
    err = ESTALE;  // another opening changed the file since this one read it
    return give_up();
  }
  const std::uint64_t identity = file_.Identity(err);
  // A zero identity counts as a failure. Begin records the original size and identity so that a
  // later recovery can check the journal against the file.
  if (identity == 0 || !journal_.Begin(path, size, identity, sync_ == SyncPolicy::Full, err)) return give_up();
  // The header and everything after the data are overwritten by every change: save them now,
  // in one flush.
  const std::int64_t data_end = DataEnd();
  // Example: for a size of 10000 and data_end 9000, the first kHeaderSize bytes and the 1000 bytes
  // from 9000 on are saved.
  if (!journal_.Protect(file_, {{0, kHeaderSize}, {data_end, size - data_end}}, err)) {
    int ignored = 0;
    // The journal just begun is rolled back. Its own error goes to ignored, so err still holds the
    // Protect failure.
    journal_.Rollback(file_, ignored);
    return give_up();
  }
  writing_ = true;
  return true;
}

bool TFileStorageSystem::WriteData(std::int64_t offset, const void* data, std::size_t n, int& err) {
  // Entry data mostly goes to the end of the file, one entry after the other: gather such runs
  // and write them in large pieces.
  constexpr std::size_t kPendingLimit = 1 << 20;
  if (!BeginWrite(err)) return false;
  // The range is protected before the data is even buffered, so a rollback covers bytes that are
  // still pending.
  if (journal_.active() && !journal_.Protect(file_, offset, static_cast<std::int64_t>(n), err)) return false;
  // A piece follows when it starts exactly where the buffered run ends. Example: with 1000 bytes
  // buffered at 4096, an offset of 5096 follows.
  const bool follows = !pending_.empty() && offset == pending_offset_ + static_cast<std::int64_t>(pending_.size());
  if (follows && pending_.size() + n <= kPendingLimit) {
    pending_.insert(pending_.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + n);
    return true;
  }
  if (!FlushPending(err)) return false;
  // Pieces of 256 KiB or more (a quarter of the limit) bypass the buffer and are written at once.
  if (n >= kPendingLimit / 4) return file_.WriteAt(offset, data, n, "entry data", err);
  pending_offset_ = offset;
  pending_.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + n);
  return true;
}

bool TFileStorageSystem::FlushPending(int& err) {
  if (pending_.empty()) return true;
  bool ok = file_.WriteAt(pending_offset_, pending_.data(), pending_.size(), "entry data", err);
  // The buffer is emptied even when the write fails, and failed_write_ then makes the next Flush
  // fail with EIO.
  pending_.clear();
  if (!ok) failed_write_ = true;  // entries closed before hold data that is not in the file
  return ok;
}

bool TFileStorageSystem::WriteFile(std::int64_t offset, const void* data, std::size_t n, const char* what, int& err) {
  // Pending data is written first so that it cannot later land on top of this range.
  if (!FlushPending(err)) return false;
  if (!BeginWrite(err)) return false;
  if (journal_.active() && !journal_.Protect(file_, offset, static_cast<std::int64_t>(n), err)) return false;
  return file_.WriteAt(offset, data, n, what, err);
}

bool TFileStorageSystem::WriteDirectory(int& err) {
  const std::int64_t dir_offset = DataEnd();
  Header header{};
  std::vector<std::uint8_t> directory;
  // With no entries the header stays zeroed, no directory is written, and the file is cut back to
  // the header alone.
  if (!entries_.empty()) {
    std::vector<const EntryRecord*> records;
    records.reserve(entries_.size());
    for (const Entry& e : entries_) records.push_back(&e.record);
    directory = EncodeDirectory(records);
    header = {dir_offset, static_cast<std::int64_t>(directory.size())};
  }
  std::uint8_t head[kHeaderSize];
  EncodeHeader(header, head);
  if (!WriteFile(0, head, kHeaderSize, "header", err)) return false;
  if (!directory.empty() && !WriteFile(dir_offset, directory.data(), directory.size(), "directory", err)) return false;
  const std::int64_t new_size =
      directory.empty() ? kHeaderSize : dir_offset + static_cast<std::int64_t>(directory.size());
  // The bytes between the new end and the original size are saved before the cut, so a rollback
  // can restore a file that shrinks.
  if (journal_.active() && new_size < journal_.original_size() &&
      !journal_.Protect(file_, new_size, journal_.original_size() - new_size, err))
    return false;
  if (!file_.Truncate(new_size, "end of directory", err)) return false;
  // These record what is now on disk, so that MatchesDisk can check it when a later session
  // begins.
  disk_size_ = new_size;
  disk_header_ = header;
  return true;
}

bool TFileStorageSystem::MatchesDisk(std::int64_t size) const {
  if (size != disk_size_) return false;
  // A file shorter than a header is compared by size alone. A header that cannot be read counts as
  // a mismatch.
  if (size < kHeaderSize) return true;
  std::uint8_t head[kHeaderSize];
  int err = 0;
  if (!file_.ReadAt(0, head, kHeaderSize, err)) return false;
  const Header h = DecodeHeader(head);
  return h.directory_offset == disk_header_.directory_offset && h.directory_size == disk_header_.directory_size;
}

bool TFileStorageSystem::FinishWrite(int& err) {
  if (!writing_) return true;
  bool ok = true;
  // With full sync the data reaches the disk before the journal is committed, so a commit never
  // covers unsynced writes.
  if (sync_ == SyncPolicy::Full) ok = file_.Sync("storage", err);
  if (ok && journal_.active()) ok = journal_.Commit(err);
  if (!ok) {
    // A failed sync or commit rolls the whole session back and releases the lock.
    AbortWrite();
    return false;
  }
  if (writer_locked_) io::UnlockWriter(file_);
  writer_locked_ = false;
  writing_ = false;
  return true;
}

void TFileStorageSystem::AbortWrite() {
  int err = 0;
  pending_.clear();
  if (journal_.active() && !journal_.Rollback(file_, err)) journal_.Abandon();  // the next opening rolls back
  if (writer_locked_) io::UnlockWriter(file_);
  writer_locked_ = false;
  writing_ = false;
}

// Works in this order: the pending data, any earlier failed write, the directory, then finishing
// or dropping the session. Each failure aborts the session.
bool TFileStorageSystem::Flush(int& err) {
  if (!FlushPending(err)) {
    AbortWrite();
    return false;
  }
  if (failed_write_) {
    AbortWrite();
    err = EIO;
    return false;
  }
  const bool changed = directory_changed_ || data_changed_;
  // Nothing is rewritten when the last entry is gone unless discard_old_ asks for it, so the old
  // header and directory stay on disk.
  if (changed && (!entries_.empty() || discard_old_)) {
    if (!WriteDirectory(err)) {
      AbortWrite();
      return false;
    }
  }
  if (writing_) {
    if (!changed) {
      AbortWrite();  // nothing to keep
    } else if (!FinishWrite(err)) {
      return false;
    }
  }
  directory_changed_ = false;
  data_changed_ = false;
  discard_old_ = false;
  return true;
}

bool TFileStorageSystem::Free() {
  bool ok = true;
  if (opened_) {
    // This is read before Flush, which clears the change flags.
    const bool changed = directory_changed_ || data_changed_;
    int err = 0;
    if (!Flush(err)) {
      SetError("write storage", err);
      ok = false;
    } else if (changed && last_change_) {
      // The modification time is set only after a successful flush that had changes, and its error
      // is ignored.
      file_.SetModificationTime(*last_change_, err);
    }
    handles_.clear();
    open_handles_ = 0;
    if (!ok) ResetState();
  }
  if (pack_when_freed_ && ok) {
    try {
      // The pack runs only after a successful free. Any exception is swallowed so that the state
      // is still reset and ok returned.
      Pack(false);
    } catch (...) {
    }
  }
  ResetState();
  return ok;
}

}  // namespace rudoz::storage
