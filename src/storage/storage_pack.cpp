// TFileStorageSystem::Pack: the live entries copied into a fresh file that replaces the old one.
#include <fcntl.h>

#include <algorithm>

#include "storage/file_storage.h"
#include "storage/storage_texts.h"

namespace rudoz::storage {

// ---------------------------------------------------------------------------------------------
// Packing

void TFileStorageSystem::Pack(bool raise_errors) {
  EnsureOpen();
  auto fail = [&](const char* text, const std::string& error) {
    if (raise_errors) throw StorageError(FormatText(text, file_name_, error));
  };
  if (open_handles_ > 0) {
    fail(texts::kPackOpenHandles, {});
    return;
  }
  int err = 0;
  if (overlay_) {
    // The file still holds a change that a dead writer left and this opening could not roll
    // back: a copy of it would be no backup.
    fail(texts::kPackWriteError, "the file has an unfinished change");
    return;
  }
  // Bring the file up to date first, so that the backup taken below is whole.
  if (!Flush(err)) {
    ResetState();
    fail(texts::kPackWriteError, io::ErrorText(err));
    return;
  }

  const std::string packed_name = SiblingName(file_name_, ".$$$");
  auto remove_packed = [&] {
    int ignored = 0;
    if (io::PathExists(packed_name)) io::RemoveFile(packed_name, "packed copy", ignored);
    if (io::PathExists(Journal::PathFor(packed_name)))
      io::RemoveFile(Journal::PathFor(packed_name), "packed copy journal", ignored);
  };
  remove_packed();  // a copy left by an earlier pack would merge its entries into this one
  {
    TFileStorageSystem packed(packed_name, fmOpenReadWrite | fmShareDenyWrite);
    packed.SetSyncPolicy(sync_);
    packed.restore_backup_ = false;  // its ".saved" name may be this storage's backup
    std::vector<std::pair<std::string, std::int32_t>> live;
    live.reserve(index_.size());
    for (const auto& [name, position] : index_)
      live.emplace_back(entries_[static_cast<std::size_t>(position)].record.name, position);
    std::sort(live.begin(), live.end(),
              [](const auto& a, const auto& b) { return CompareNames(a.first, b.first) < 0; });
    std::string error;
    try {
      packed.EnsureOpen();  // the packed copy exists even when no entry is live
      for (const auto& [name, position] : live) {
        const std::int32_t h = OpenEntry(name, fmOpenRead | fmShareDenyWrite);
        if (h < 0) {
          error = "cannot read entry " + name;
          break;
        }
        const DateTime modified = entries_[static_cast<std::size_t>(position)].record.modified;
        const std::int32_t nh = packed.CreateEntry(name);
        const std::vector<std::uint8_t>& data = handles_[static_cast<std::size_t>(h)]->data;
        bool ok = nh >= 0;
        for (std::size_t done = 0; ok && done < data.size();) {
          auto n = static_cast<std::int32_t>(std::min<std::size_t>(data.size() - done, 1u << 30));
          ok = packed.WriteHandle(nh, data.data() + done, n) == n;
          done += static_cast<std::size_t>(n);
        }
        if (nh >= 0 && !packed.CloseHandle(nh)) ok = false;
        if (ok) packed.SetEntryDateTimes(name, modified, modified);
        CloseHandle(h);
        if (!ok) {
          error = packed.LastError().empty() ? "cannot write entry " + name : packed.LastError();
          break;
        }
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (error.empty() && !packed.Close()) error = packed.LastError();
    if (!error.empty()) {
      packed.ResetState();
      remove_packed();
      fail(texts::kPackWriteError, error);
      return;
    }
  }
  ResetState();  // closes the old file; the next use reads the packed one

  // The packed copy takes the file's place with the file's mode and owner.
  {
    io::File copy = io::File::Open(packed_name, O_RDWR, err);
    if (!copy.is_open() || !io::KeepModeAndOwner(file_name_, copy, err)) {
      copy.Close();
      remove_packed();
      fail(texts::kPackWriteError, io::ErrorText(err));
      return;
    }
  }

  const std::string backup = SiblingName(file_name_, ".saved");
  int ignored = 0;
  if (io::PathExists(backup)) io::RemoveFile(backup, "old backup", ignored);
  if (!io::CopyFileExclusive(file_name_, backup, err)) {
    remove_packed();
    fail(texts::kPackBackupError, io::ErrorText(err));
    return;
  }
  if (!io::RemoveFile(file_name_, "storage (pack)", err)) {
    remove_packed();
    fail(texts::kPackDeleteError, io::ErrorText(err));
    return;
  }
  if (!io::RenameFile(packed_name, file_name_, "packed copy", err)) {
    fail(texts::kPackRenameError, io::ErrorText(err));  // the backup stays; the next opening restores it
    return;
  }
  if (sync_ == SyncPolicy::Full) io::SyncFolderOf(file_name_, ignored);
  io::RemoveFile(backup, "backup (pack done)", ignored);
}

}  // namespace rudoz::storage
