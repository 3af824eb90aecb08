// TFileStorageSystem: opening the file, rolling back a journal left behind, reading the directory.
#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "storage/file_storage.h"
#include "storage/storage_texts.h"

namespace rudoz::storage {

// ---------------------------------------------------------------------------------------------
// Opening

void TFileStorageSystem::EnsureOpen() {
  if (opened_) return;
  std::optional<AccessAndShare> decoded = DecodeMode(mode_);
  if (!decoded) throw StorageError(FormatText(texts::kCannotOpenStorage, file_name_, texts::kInvalidMode));
  access_ = *decoded;
  RecoverInterruptedPack();

  int err = 0;
  if (!io::PathExists(file_name_)) {
    io::File created = io::File::Open(file_name_, O_RDWR | O_CREAT | O_EXCL, err, "new storage");
    if (created.is_open()) {
      const std::uint8_t zeros[kHeaderSize] = {};
      bool ok = created.WriteAt(0, zeros, kHeaderSize, "new storage", err);
      if (ok && sync_ == SyncPolicy::Full) ok = created.Sync("new storage", err) && io::SyncFolderOf(file_name_, err);
      if (!ok) {
        int ignored = 0;
        created.Close();
        io::RemoveFile(file_name_, "new storage", ignored);
        throw StorageError(FormatText(texts::kCannotCreateStorage, file_name_, io::ErrorText(err)));
      }
    } else if (err != EEXIST) {
      throw StorageError(FormatText(texts::kCannotCreateStorage, file_name_, io::ErrorText(err)));
    }
  }

  file_ = io::File::Open(file_name_, (access_.access & GENERIC_WRITE) ? O_RDWR : O_RDONLY, err);
  if (!file_.is_open()) throw StorageError(FormatText(texts::kCannotOpenStorage, file_name_, io::ErrorText(err)));
  {
    io::OpenGuard guard(file_);
    if (!io::AcquireSharing(file_, access_)) {
      file_.Close();
      throw StorageError(FormatText(texts::kCannotOpenStorage, file_name_, texts::kSharingViolation));
    }
    CheckJournal();
  }
  LoadDirectory();
  if (IsCreateMode(mode_)) {
    // Creation empties the storage; the old content goes when the new directory is written.
    entries_.clear();
    index_.clear();
    has_duplicates_ = false;
    floor_ = kHeaderSize;
    others_end_ = kHeaderSize;
    last_is_tail_ = true;
    discard_old_ = true;
    directory_changed_ = true;
  }
  opened_ = true;
}

void TFileStorageSystem::RecoverInterruptedPack() {
  // A pack that stopped between removing the file and renaming the packed copy leaves only the
  // backup, which was complete and flushed before the file was removed: put it back.
  if (!restore_backup_ || io::PathExists(file_name_)) return;
  std::string backup = SiblingName(file_name_, ".saved");
  if (!io::PathExists(backup) || !IsValidStorageFile(backup)) return;
  int err = 0;
  if (io::RenameFile(backup, file_name_, "restore backup", err)) io::SyncFolderOf(file_name_, err);
}

void TFileStorageSystem::CheckJournal() {
  overlay_.reset();
  const std::string path = Journal::PathFor(file_name_);
  if (!io::PathExists(path)) return;
  std::optional<Journal::Contents> contents = Journal::Read(path);
  int err = 0;
  if (contents && !Journal::Plausible(*contents, file_)) contents.reset();
  if (io::WriterLockHeldElsewhere(file_)) {
    // Another opening is changing the file: read it as it was before that change.
    overlay_ = std::move(contents);
    return;
  }
  if (!contents) {
    // A journal whose header never became whole protected nothing (the file is touched only after
    // it is), and one that belongs to another file under this name has nothing to say here.
    io::RemoveFile(path, "damaged journal", err);
    return;
  }
  // A journal left by a process that died while changing the file: roll the change back.
  io::File rw;
  io::File* target = &file_;
  if (!(access_.access & GENERIC_WRITE)) {
    rw = io::File::Open(file_name_, O_RDWR, err);
    target = rw.is_open() ? &rw : nullptr;
  }
  if (target && Journal::Apply(*contents, *target, sync_ == SyncPolicy::Full, err) &&
      io::RemoveFile(path, "journal (rollback)", err)) {
    if (sync_ == SyncPolicy::Full) io::SyncFolderOf(file_name_, err);
    return;
  }
  overlay_ = std::move(contents);  // cannot write here: read the file as it was
}

bool TFileStorageSystem::ReadView(std::int64_t offset, void* buffer, std::size_t n, int& err) const {
  if (!overlay_) return file_.ReadAt(offset, buffer, n, err);
  const std::int64_t size = overlay_->original_size;
  if (offset < 0 || offset > size || static_cast<std::int64_t>(n) > size - offset) {
    err = EIO;
    return false;
  }
  std::int64_t file_size = file_.Size(err);
  if (file_size < 0) return false;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t from_file =
      static_cast<std::size_t>(std::clamp<std::int64_t>(file_size - offset, 0, static_cast<std::int64_t>(n)));
  if (from_file > 0 && !file_.ReadAt(offset, out, from_file, err)) return false;
  std::memset(out + from_file, 0, n - from_file);
  const std::int64_t end = offset + static_cast<std::int64_t>(n);
  for (const auto& [seg_offset, data] : overlay_->segments) {
    std::int64_t a = std::max(offset, seg_offset);
    std::int64_t b = std::min(end, seg_offset + static_cast<std::int64_t>(data.size()));
    if (a < b) std::memcpy(out + (a - offset), data.data() + (a - seg_offset), static_cast<std::size_t>(b - a));
  }
  return true;
}

void TFileStorageSystem::LoadDirectory() {
  int err = 0;
  std::int64_t size = overlay_ ? overlay_->original_size : file_.Size(err);
  if (size < 0) size = 0;
  size_at_open_ = size;
  disk_size_ = size;
  disk_header_ = {};
  entries_.clear();
  index_.clear();
  has_duplicates_ = false;
  header_ = {};
  bool valid = false;
  if (size >= kHeaderSize) {
    std::uint8_t head[kHeaderSize];
    if (ReadView(0, head, kHeaderSize, err)) {
      header_ = DecodeHeader(head);
      disk_header_ = header_;
      ParsedDirectory dir = ParseDirectory(header_, size, [this](std::int64_t offset, void* buffer, std::size_t n) {
        int e = 0;
        return ReadView(offset, buffer, n, e);
      });
      valid = dir.valid;
      entries_.reserve(dir.records.size());
      for (EntryRecord& record : dir.records) {
        Entry entry;
        entry.record = std::move(record);
        entry.position = static_cast<std::int32_t>(entries_.size());
        if (entry.record.live() && !index_.try_emplace(entry.record.name, entry.position).second)
          has_duplicates_ = true;  // a second live record of a name is ignored
        entries_.push_back(std::move(entry));
      }
    }
  }
  // Bytes of a file whose directory cannot be read are kept: new data goes after them.
  floor_ = valid ? kHeaderSize : std::max(kHeaderSize, size);
  others_end_ = floor_;
  for (std::size_t i = 0; i + 1 < entries_.size(); ++i) others_end_ = std::max(others_end_, entries_[i].record.end());
  last_is_tail_ = entries_.empty() || entries_.back().record.offset >= others_end_;
}

void TFileStorageSystem::ResetState() {
  handles_.clear();
  open_handles_ = 0;
  entries_.clear();
  index_.clear();
  pending_.clear();
  directory_changed_ = false;
  data_changed_ = false;
  failed_write_ = false;
  has_duplicates_ = false;
  last_change_.reset();
  if (journal_.active()) journal_.Abandon();
  writing_ = false;
  writer_locked_ = false;
  file_.Close();
  opened_ = false;
  overlay_.reset();
  discard_old_ = false;
  floor_ = kHeaderSize;
  others_end_ = kHeaderSize;
  last_is_tail_ = true;
  header_ = {};
  size_at_open_ = 0;
  disk_size_ = -1;
  disk_header_ = {};
}

bool TFileStorageSystem::IsValidStorageFile(const std::string& path) {
  int err = 0;
  io::File f = io::File::Open(path, O_RDONLY, err);
  if (!f.is_open()) return false;
  std::int64_t size = f.Size(err);
  if (size < kHeaderSize) return false;
  std::uint8_t head[kHeaderSize];
  if (!f.ReadAt(0, head, kHeaderSize, err)) return false;
  ParsedDirectory dir =
      ParseDirectory(DecodeHeader(head), size, [&f](std::int64_t offset, void* buffer, std::size_t n) {
        int e = 0;
        return f.ReadAt(offset, buffer, n, e);
      });
  return dir.valid;
}

}  // namespace rudoz::storage
