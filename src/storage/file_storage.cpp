/*
 * Keeps a storage file's entries in memory as directory records, with a name index pointing at the
 * live record of each name. Opened entries are served through numbered handles, each holding a
 * full copy of the entry's data. Opening reads that data and adds the request's access and sharing
 * to the entry. Writes, seeks and truncation change only the copy. Closing a modified handle
 * writes the copy back: in place for the tail entry, otherwise at the data end under a fresh
 * record. Every name-based call first runs EnsureOpen.
 */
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
// Read and written atomically through SetJournalEnabled and JournalEnabled.
std::atomic<bool> g_journal_enabled{true};
}
void SetJournalEnabled(bool enabled) { g_journal_enabled = enabled; }
bool JournalEnabled() { return g_journal_enabled; }
}  // namespace testing

// Replaces the first two "%s" with a and then b; a third and any later ones become empty. Any
// other character, a lone '%' included, is copied. Example: "%s: %s (%s)" with "x" and "y" gives
// "x: y ()".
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

// Once the handle table has this many slots and no handle is open, CloseHandle empties it, so
// numbering restarts at 0.
constexpr std::int32_t kCompactSlots = 2000;

// Refuses names longer than kMaxNameLength or holding a NUL; an empty name passes.
bool ValidName(std::string_view name) {
  return name.size() <= kMaxNameLength && name.find('\0') == std::string_view::npos;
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

void TFileStorageSystem::SetError(const std::string& what, int err) { last_error_ = what + ": " + io::ErrorText(err); }

// ---------------------------------------------------------------------------------------------
// Entries and handles

TFileStorageSystem::Entry* TFileStorageSystem::FindLive(std::string_view name) {
  // Only the index is consulted, so a deleted record, or a duplicate the index does not point to,
  // is never returned.
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[static_cast<std::size_t>(it->second)];
}

// others_end_ covers every record but the last, so the data end is the larger of it and the last
// record's end. With no records it is floor_.
std::int64_t TFileStorageSystem::DataEnd() const {
  if (entries_.empty()) return floor_;
  return std::max(others_end_, entries_.back().record.end());
}

// Only the last record, with last_is_tail_ set, counts as tail. That is why CloseHandle lets it
// grow in place: nothing lies after it.
bool TFileStorageSystem::IsTail(std::int32_t entry) const {
  return last_is_tail_ && static_cast<std::size_t>(entry) + 1 == entries_.size();
}

// A new record never reuses space. It starts at the data end with size 0, and a live entry of the
// same name is only marked deleted, its data left where it is. Example: with records ending at 100
// and 250, the new entry gets offset 250, and others_end_ becomes at least 250.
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
  // The position is the record's index in entries_. It is stored in the index and returned.
  entry.position = static_cast<std::int32_t>(entries_.size());
  if (!entries_.empty()) others_end_ = std::max(others_end_, entries_.back().record.end());
  last_is_tail_ = true;
  entries_.push_back(std::move(entry));
  index_.emplace(entries_.back().record.name, entries_.back().position);
  directory_changed_ = true;
  return entries_.back().position;
}

// A closed handle's slot holds null, so a stale number yields nullptr until the table is cleared
// and slots are reused.
TFileStorageSystem::Handle* TFileStorageSystem::GetHandle(std::int32_t handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) return nullptr;
  return handles_[static_cast<std::size_t>(handle)].get();
}

bool TFileStorageSystem::EntryExists(std::string_view name) {
  EnsureOpen();
  return index_.find(name) != index_.end();
}

// 0xFFFF has an all-ones high byte and so counts as creation. Any live entry of the name is
// replaced by an empty one, opened read-write and exclusive.
std::int32_t TFileStorageSystem::CreateEntry(std::string_view name) { return OpenEntry(name, 0xFFFF); }

std::int32_t TFileStorageSystem::OpenEntry(std::string_view name, std::uint16_t mode) {
  EnsureOpen();
  // After the record is replaced, the open continues as an ordinary read-write, exclusive request.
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
  // The request is checked against the access and sharing accumulated on the entry.
  if (!SharingAllows({entry.granted_access, entry.granted_share}, *request)) return -1;
  // Keeps the returned slot number within int32.
  if (handles_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  auto handle = std::make_unique<Handle>();
  handle->entry = position;
  try {
    if (entry.record.size > 0) {
      int err = 0;
      // Pending bytes that overlap the entry are flushed first, so the read sees them. Example:
      // 100 pending bytes at 500 against an entry spanning 550 to 650 overlap, so they are
      // flushed.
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
  // Rights are added only after the handle is stored, so a failed open leaves the entry's rights
  // as they were.
  entry.granted_access |= request->access;
  entry.granted_share |= request->share;
  ++open_handles_;
  return static_cast<std::int32_t>(handles_.size() - 1);
}

// A non-positive count, or a position at or past the end, reads 0 bytes rather than failing.
// Example: size 10, position 7, count 5 reads 3 bytes and leaves the position at 10.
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
  // Refuses a position plus count that would overflow int64.
  if (h->position > std::numeric_limits<std::int64_t>::max() - count) return -1;
  const std::int64_t end = h->position + count;
  try {
    // Growing the copy zero-fills any gap left by a seek past the end.
    if (end > static_cast<std::int64_t>(h->data.size())) h->data.resize(static_cast<std::size_t>(end));
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (const std::length_error&) {
    return -1;
  }
  std::memcpy(h->data.data() + h->position, buffer, static_cast<std::size_t>(count));
  h->position = end;
  // The modified time changes on every write; the record's size and place change only at close.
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
    case 0:
      base = 0;
      break;
    case 1:
      base = h->position;
      break;
    case 2:
      base = static_cast<std::int64_t>(h->data.size());
      break;
    default:
      return -1;
  }
  // Origins 0, 1 and 2 count from the start, the position and the end. A result past the end is
  // allowed; a negative or overflowing one is refused.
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
  // Example: an unmodified handle of size 100 cut at position 40 sets the record's size to 40
  // without any write.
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
    // Only the tail entry can be rewritten at its own offset. Any other entry's data goes to the
    // data end, so it cannot overrun the next entry.
    const bool in_place = IsTail(h->entry);
    const std::int64_t offset = in_place ? entries_[static_cast<std::size_t>(h->entry)].record.offset : DataEnd();
    int err = 0;
    // An empty copy needs no write; the record's size still becomes 0 below.
    bool written = h->data.empty() || WriteData(offset, h->data.data(), h->data.size(), err);
    if (!written) {
      ok = false;
      SetError("write entry", err);
      if (in_place) failed_write_ = true;  // the entry's old data may be half overwritten
    } else {
      std::int32_t target = h->entry;
      if (!in_place) {
        std::string name = entries_[static_cast<std::size_t>(h->entry)].record.name;
        // DataEnd is unchanged since the write offset was taken, so AddEntry puts the new record
        // exactly on the written bytes. It marks the old record deleted and gives the new one
        // fresh created and modified times.
        target = AddEntry(name);
      }
      entries_[static_cast<std::size_t>(target)].record.size = static_cast<std::int64_t>(h->data.size());
      data_changed_ = true;
      last_change_ = NowTimespec();
    }
  }
  // Clears the access on the entry this handle opened; the granted sharing is left as it is.
  entries_[static_cast<std::size_t>(h->entry)].granted_access = 0;
  handles_[static_cast<std::size_t>(handle)].reset();
  --open_handles_;
  // Clearing only when nothing is open keeps every live handle number valid.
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

}  // namespace rudoz::storage
