#include "storage/file_storage.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

#include "storage/storage_texts.h"
#include "storage/testing.h"

namespace rudoz::storage {

namespace testing {
namespace {
std::atomic<bool> g_journal_enabled{true};
}
void SetJournalEnabled(bool enabled) { g_journal_enabled = enabled; }
bool JournalEnabled() { return g_journal_enabled; }
}  // namespace testing

std::string FormatText(const char* format, std::string_view a, std::string_view b) {
  std::string out;
  std::string_view args[2] = {a, b};
  int next = 0;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (next < 2) out += args[next++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

namespace {

constexpr std::int32_t kCompactSlots = 2000;

bool ValidName(std::string_view name) {
  return name.size() <= kMaxNameLength && name.find('\0') == std::string_view::npos;
}

// The name of a file kept beside the storage: its extension changed, or added when changing it
// would name the storage itself.
std::string Beside(const std::string& file_name, std::string_view ext) {
  std::string out = ChangeExtension(file_name, ext);
  return out == file_name ? file_name + std::string(ext) : out;
}

timespec NowTimespec() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

}  // namespace

TFileStorageSystem::TFileStorageSystem(std::string file_name, std::uint16_t mode)
    : TFileStorageSystemCustom(mode), file_name_(std::move(file_name)), mode_(mode) {}

TFileStorageSystem::~TFileStorageSystem() {
  try {
    Free();
  } catch (...) {
  }
}

bool TFileStorageSystem::Close() { return Free(); }

void TFileStorageSystem::SetError(const std::string& what, int err) {
  last_error_ = what + ": " + io::ErrorText(err);
}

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
  std::string backup = Beside(file_name_, ".saved");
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
    // A journal whose header never became whole protected nothing: the file was not touched.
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
  std::size_t from_file = static_cast<std::size_t>(std::clamp<std::int64_t>(file_size - offset, 0, static_cast<std::int64_t>(n)));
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
  ParsedDirectory dir = ParseDirectory(DecodeHeader(head), size, [&f](std::int64_t offset, void* buffer, std::size_t n) {
    int e = 0;
    return f.ReadAt(offset, buffer, n, e);
  });
  return dir.valid;
}

// ---------------------------------------------------------------------------------------------
// Entries and handles

TFileStorageSystem::Entry* TFileStorageSystem::FindLive(std::string_view name) {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[static_cast<std::size_t>(it->second)];
}

std::int64_t TFileStorageSystem::DataEnd() const {
  if (entries_.empty()) return floor_;
  return std::max(others_end_, entries_.back().record.end());
}

bool TFileStorageSystem::IsTail(std::int32_t entry) const {
  return last_is_tail_ && static_cast<std::size_t>(entry) + 1 == entries_.size();
}

std::int32_t TFileStorageSystem::AddEntry(std::string_view name) {
  if (auto it = index_.find(name); it != index_.end()) {
    entries_[static_cast<std::size_t>(it->second)].record.deleted = 1;
    index_.erase(it);
    if (has_duplicates_) {
      // A live duplicate that the index ignored would name the entry at the next opening, in
      // place of the new one: it goes too.
      for (Entry& e : entries_)
        if (e.record.live() && SameName(e.record.name, name)) e.record.deleted = 1;
    }
  }
  Entry entry;
  entry.record.name = std::string(name);
  entry.record.offset = DataEnd();
  entry.record.size = 0;
  entry.record.created = entry.record.modified = NowDateTime();
  entry.position = static_cast<std::int32_t>(entries_.size());
  if (!entries_.empty()) others_end_ = std::max(others_end_, entries_.back().record.end());
  last_is_tail_ = true;
  entries_.push_back(std::move(entry));
  index_.emplace(entries_.back().record.name, entries_.back().position);
  directory_changed_ = true;
  return entries_.back().position;
}

TFileStorageSystem::Handle* TFileStorageSystem::GetHandle(std::int32_t handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) return nullptr;
  return handles_[static_cast<std::size_t>(handle)].get();
}

bool TFileStorageSystem::EntryExists(std::string_view name) {
  EnsureOpen();
  return index_.find(name) != index_.end();
}

std::int32_t TFileStorageSystem::CreateEntry(std::string_view name) { return OpenEntry(name, 0xFFFF); }

std::int32_t TFileStorageSystem::OpenEntry(std::string_view name, std::uint16_t mode) {
  EnsureOpen();
  if (IsCreateMode(mode)) {
    if (!ValidName(name)) return -1;
    AddEntry(name);
    mode = fmOpenReadWrite | fmShareExclusive;
  }
  std::optional<AccessAndShare> request = DecodeMode(mode);
  if (!request) return -1;
  auto it = index_.find(name);
  if (it == index_.end()) return -1;
  const std::int32_t position = it->second;
  Entry& entry = entries_[static_cast<std::size_t>(position)];
  if (!SharingAllows({entry.granted_access, entry.granted_share}, *request)) return -1;
  if (handles_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  auto handle = std::make_unique<Handle>();
  handle->entry = position;
  try {
    if (entry.record.size > 0) {
      int err = 0;
      if (!pending_.empty() && entry.record.offset < pending_offset_ + static_cast<std::int64_t>(pending_.size()) &&
          entry.record.end() > pending_offset_ && !FlushPending(err)) {
        SetError("write entry", err);
        return -1;
      }
      handle->data.resize(static_cast<std::size_t>(entry.record.size));
      if (!ReadView(entry.record.offset, handle->data.data(), handle->data.size(), err)) {
        SetError("read entry", err);
        return -1;
      }
    }
    handles_.push_back(std::move(handle));
  } catch (const std::bad_alloc&) {
    SetError("read entry", ENOMEM);
    return -1;
  }
  entry.granted_access |= request->access;
  entry.granted_share |= request->share;
  ++open_handles_;
  return static_cast<std::int32_t>(handles_.size() - 1);
}

std::int32_t TFileStorageSystem::ReadHandle(std::int32_t handle, void* buffer, std::int32_t count) {
  Handle* h = GetHandle(handle);
  if (!h) return -1;
  const auto size = static_cast<std::int64_t>(h->data.size());
  if (count <= 0 || h->position < 0 || h->position >= size) return 0;
  const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size - h->position));
  std::memcpy(buffer, h->data.data() + h->position, static_cast<std::size_t>(n));
  h->position += n;
  return n;
}

std::int32_t TFileStorageSystem::WriteHandle(std::int32_t handle, const void* buffer, std::int32_t count) {
  Handle* h = GetHandle(handle);
  if (!h) return -1;
  if (count <= 0 || h->position < 0) return 0;
  const std::int64_t end = h->position + count;
  try {
    if (end > static_cast<std::int64_t>(h->data.size())) h->data.resize(static_cast<std::size_t>(end));
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (const std::length_error&) {
    return -1;
  }
  std::memcpy(h->data.data() + h->position, buffer, static_cast<std::size_t>(count));
  h->position = end;
  entries_[static_cast<std::size_t>(h->entry)].record.modified = NowDateTime();
  h->modified = true;
  directory_changed_ = true;
  return count;
}

std::int64_t TFileStorageSystem::SeekHandle(std::int32_t handle, std::int64_t offset, int origin) {
  Handle* h = GetHandle(handle);
  if (!h) return -1;
  std::int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = h->position; break;
    case 2: base = static_cast<std::int64_t>(h->data.size()); break;
    default: return -1;
  }
  if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0) return -1;
  h->position = base + offset;
  return h->position;
}

bool TFileStorageSystem::TruncateHandle(std::int32_t handle) {
  Handle* h = GetHandle(handle);
  if (!h) return false;
  if (h->position < 0) return false;
  try {
    h->data.resize(static_cast<std::size_t>(h->position));
  } catch (const std::exception&) {
    return false;
  }
  EntryRecord& record = entries_[static_cast<std::size_t>(h->entry)].record;
  if (!h->modified && h->position <= record.size) {
    record.size = h->position;  // cut in place: what remains is the start of the old data
  } else {
    h->modified = true;  // the close writes the data out and sets the size
  }
  directory_changed_ = true;
  return true;
}

bool TFileStorageSystem::CloseHandle(std::int32_t handle) {
  Handle* h = GetHandle(handle);
  if (!h) return false;
  bool ok = true;
  if (h->modified) {
    const bool in_place = IsTail(h->entry);
    const std::int64_t offset = in_place ? entries_[static_cast<std::size_t>(h->entry)].record.offset : DataEnd();
    int err = 0;
    bool written = h->data.empty() || WriteData(offset, h->data.data(), h->data.size(), err);
    if (!written) {
      ok = false;
      SetError("write entry", err);
      if (in_place) failed_write_ = true;  // the entry's old data may be half overwritten
    } else {
      std::int32_t target = h->entry;
      if (!in_place) {
        std::string name = entries_[static_cast<std::size_t>(h->entry)].record.name;
        target = AddEntry(name);
      }
      entries_[static_cast<std::size_t>(target)].record.size = static_cast<std::int64_t>(h->data.size());
      data_changed_ = true;
      last_change_ = NowTimespec();
    }
  }
  entries_[static_cast<std::size_t>(h->entry)].granted_access = 0;
  handles_[static_cast<std::size_t>(handle)].reset();
  --open_handles_;
  if (handles_.size() >= static_cast<std::size_t>(kCompactSlots) && open_handles_ == 0) handles_.clear();
  return ok;
}

bool TFileStorageSystem::GetEntryTime(std::string_view name, FileTime& modified) {
  EnsureOpen();
  Entry* e = FindLive(name);
  if (!e) return false;
  modified = DateTimeToFileTime(e->record.modified);
  return true;
}

bool TFileStorageSystem::SetEntryTime(std::string_view name, int which, FileTime time) {
  EnsureOpen();
  Entry* e = FindLive(name);
  if (!e) return false;
  if (which == 0) e->record.created = FileTimeToDateTime(time);
  if (which == 2) e->record.modified = FileTimeToDateTime(time);
  if (which == 0 || which == 2) directory_changed_ = true;
  return true;
}

bool TFileStorageSystem::GetEntryDateTimes(std::string_view name, DateTime& created, DateTime& modified) {
  EnsureOpen();
  Entry* e = FindLive(name);
  if (!e) return false;
  created = e->record.created;
  modified = e->record.modified;
  return true;
}

bool TFileStorageSystem::SetEntryDateTimes(std::string_view name, DateTime created, DateTime modified) {
  EnsureOpen();
  Entry* e = FindLive(name);
  if (!e) return false;
  e->record.created = created;
  e->record.modified = modified;
  directory_changed_ = true;
  return true;
}

std::vector<EntryRecord> TFileStorageSystem::Records() {
  EnsureOpen();
  std::vector<EntryRecord> out;
  out.reserve(entries_.size());
  for (const Entry& e : entries_) out.push_back(e.record);
  return out;
}

std::vector<std::string> TFileStorageSystem::LiveNames() {
  EnsureOpen();
  std::vector<std::string> out;
  out.reserve(index_.size());
  for (const auto& [name, position] : index_) out.push_back(entries_[static_cast<std::size_t>(position)].record.name);
  std::sort(out.begin(), out.end(), NameLess{});
  return out;
}

std::int64_t TFileStorageSystem::EntrySize(std::string_view name) {
  EnsureOpen();
  Entry* e = FindLive(name);
  return e ? e->record.size : -1;
}

std::int32_t TFileStorageSystem::OpenHandleCount() const { return open_handles_; }

// ---------------------------------------------------------------------------------------------
// Writing the host file: every change runs inside a write session guarded by the journal.

bool TFileStorageSystem::BeginWrite(int& err) {
  if (writing_) return true;
  if (!opened_ || !(access_.access & GENERIC_WRITE)) {
    err = EBADF;
    return false;
  }
  if (!testing::JournalEnabled()) {
    writing_ = true;
    return true;
  }
  io::OpenGuard guard(file_);
  if (!io::TryLockWriter(file_)) {
    err = EBUSY;
    return false;
  }
  writer_locked_ = true;
  auto give_up = [&] {
    io::UnlockWriter(file_);
    writer_locked_ = false;
    return false;
  };
  const std::string path = Journal::PathFor(file_name_);
  if (io::PathExists(path)) {
    // Left by a writer that died after this storage was opened: put the file back first.
    std::optional<Journal::Contents> contents = Journal::Read(path);
    if (contents && !Journal::Plausible(*contents, file_)) contents.reset();
    if (contents && !Journal::Apply(*contents, file_, sync_ == SyncPolicy::Full, err)) return give_up();
    if (!io::RemoveFile(path, "stale journal", err)) return give_up();
    overlay_.reset();
  }
  const std::int64_t size = file_.Size(err);
  if (size < 0) return give_up();
  if (!MatchesDisk(size)) {
    err = ESTALE;  // another opening changed the file since this one read it
    return give_up();
  }
  const std::uint64_t identity = file_.Identity(err);
  if (identity == 0 || !journal_.Begin(path, size, identity, sync_ == SyncPolicy::Full, err)) return give_up();
  // The header and everything after the data are overwritten by every change: save them now,
  // in one flush.
  const std::int64_t data_end = DataEnd();
  if (!journal_.Protect(file_, {{0, kHeaderSize}, {data_end, size - data_end}}, err)) {
    int ignored = 0;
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
  if (journal_.active() && !journal_.Protect(file_, offset, static_cast<std::int64_t>(n), err)) return false;
  const bool follows = !pending_.empty() && offset == pending_offset_ + static_cast<std::int64_t>(pending_.size());
  if (follows && pending_.size() + n <= kPendingLimit) {
    pending_.insert(pending_.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + n);
    return true;
  }
  if (!FlushPending(err)) return false;
  if (n >= kPendingLimit / 4) return file_.WriteAt(offset, data, n, "entry data", err);
  pending_offset_ = offset;
  pending_.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + n);
  return true;
}

bool TFileStorageSystem::FlushPending(int& err) {
  if (pending_.empty()) return true;
  bool ok = file_.WriteAt(pending_offset_, pending_.data(), pending_.size(), "entry data", err);
  pending_.clear();
  if (!ok) failed_write_ = true;  // entries closed before hold data that is not in the file
  return ok;
}

bool TFileStorageSystem::WriteFile(std::int64_t offset, const void* data, std::size_t n, const char* what, int& err) {
  if (!FlushPending(err)) return false;
  if (!BeginWrite(err)) return false;
  if (journal_.active() && !journal_.Protect(file_, offset, static_cast<std::int64_t>(n), err)) return false;
  return file_.WriteAt(offset, data, n, what, err);
}

bool TFileStorageSystem::WriteDirectory(int& err) {
  const std::int64_t dir_offset = DataEnd();
  Header header{};
  std::vector<std::uint8_t> directory;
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
  const std::int64_t new_size = directory.empty() ? kHeaderSize : dir_offset + static_cast<std::int64_t>(directory.size());
  if (journal_.active() && new_size < journal_.original_size() &&
      !journal_.Protect(file_, new_size, journal_.original_size() - new_size, err))
    return false;
  if (!file_.Truncate(new_size, "end of directory", err)) return false;
  disk_size_ = new_size;
  disk_header_ = header;
  return true;
}

bool TFileStorageSystem::MatchesDisk(std::int64_t size) const {
  if (size != disk_size_) return false;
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
  if (sync_ == SyncPolicy::Full) ok = file_.Sync("storage", err);
  if (ok && journal_.active()) ok = journal_.Commit(err);
  if (!ok) {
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
    const bool changed = directory_changed_ || data_changed_;
    int err = 0;
    if (!Flush(err)) {
      SetError("write storage", err);
      ok = false;
    } else if (changed && last_change_) {
      file_.SetModificationTime(*last_change_, err);
    }
    handles_.clear();
    open_handles_ = 0;
    if (!ok) ResetState();
  }
  if (pack_when_freed_ && ok) {
    try {
      Pack(false);
    } catch (...) {
    }
  }
  ResetState();
  return ok;
}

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

  const std::string packed_name = Beside(file_name_, ".$$$");
  auto remove_packed = [&] {
    int ignored = 0;
    if (io::PathExists(packed_name)) io::RemoveFile(packed_name, "packed copy", ignored);
    if (io::PathExists(Journal::PathFor(packed_name))) io::RemoveFile(Journal::PathFor(packed_name), "packed copy journal", ignored);
  };
  remove_packed();  // a copy left by an earlier pack would merge its entries into this one
  {
    TFileStorageSystem packed(packed_name, fmOpenReadWrite | fmShareDenyWrite);
    packed.SetSyncPolicy(sync_);
    packed.restore_backup_ = false;  // its ".saved" name may be this storage's backup
    std::vector<std::pair<std::string, std::int32_t>> live;
    live.reserve(index_.size());
    for (const auto& [name, position] : index_) live.emplace_back(entries_[static_cast<std::size_t>(position)].record.name, position);
    std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return CompareNames(a.first, b.first) < 0; });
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

  const std::string backup = Beside(file_name_, ".saved");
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
