#pragma once
// A storage file: one host file holding many named entries with a directory at its end, and the
// operations that list, open, read, write and pack its entries (see the README of this folder for
// the format and the guarantees).
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "storage/date_time.h"
#include "storage/file_modes.h"
#include "storage/journal.h"
#include "storage/names.h"
#include "storage/posix_io.h"
#include "storage/storage_format.h"

namespace rudoz::storage {

class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Formats one of the texts of storage_texts.h.
std::string FormatText(const char* format, std::string_view a = {}, std::string_view b = {});

class TFileStorageSystemCustom {
 public:
  explicit TFileStorageSystemCustom(std::uint16_t /*mode*/) {}
  virtual ~TFileStorageSystemCustom() = default;
  TFileStorageSystemCustom(const TFileStorageSystemCustom&) = delete;
  TFileStorageSystemCustom& operator=(const TFileStorageSystemCustom&) = delete;
};

// When the storage flushes the host file to disk: Full flushes the journal before the storage
// file is first overwritten and the storage file before the journal is removed (a power cut
// then keeps the file as it was before or after the change); None never flushes (a killed
// process still cannot damage the file; a power cut may).
enum class SyncPolicy { Full, None };

// One directory record as the storage keeps it, plus the rights granted to open handles.
struct TFileStorageEntryClass {
  EntryRecord record;
  std::uint32_t granted_access = 0;  // GENERIC_READ | GENERIC_WRITE
  std::uint32_t granted_share = 0;   // FILE_SHARE_READ | FILE_SHARE_WRITE
  std::int32_t position = 0;         // in the entry list
};

// An open handle: the entry, a copy of its data, the position in that copy.
struct TFileStorageFileHandleClass {
  std::int32_t entry = 0;
  std::vector<std::uint8_t> data;
  std::int64_t position = 0;
  bool modified = false;
};

class TFileStorageSystem : public TFileStorageSystemCustom {
 public:
  // Nothing is opened until the first operation that needs the file.
  TFileStorageSystem(std::string file_name, std::uint16_t mode);
  // Frees the storage: writes the directory when anything changed (errors are swallowed; call
  // Close() first to see them), packs when asked to, closes the file.
  ~TFileStorageSystem() override;

  // The operations. Those that need the file open it first and throw StorageError when it cannot
  // be opened (missing folder, refused sharing, bad mode).
  bool EntryExists(std::string_view name);
  std::int32_t OpenEntry(std::string_view name, std::uint16_t mode);
  std::int32_t CreateEntry(std::string_view name);
  std::int32_t ReadHandle(std::int32_t handle, void* buffer, std::int32_t count);
  std::int32_t WriteHandle(std::int32_t handle, const void* buffer, std::int32_t count);
  std::int64_t SeekHandle(std::int32_t handle, std::int64_t offset, int origin);
  bool TruncateHandle(std::int32_t handle);
  // False when the handle's changed data could not be written (the handle is closed all the
  // same, and the entry keeps its earlier data); LastError() tells why. Data that follows the
  // previous entry's may be gathered and written later: a failure then shows at Close().
  bool CloseHandle(std::int32_t handle);
  bool GetEntryTime(std::string_view name, FileTime& modified);
  bool SetEntryTime(std::string_view name, int which, FileTime time);
  virtual void Pack(bool raise_errors);

  // Frees the storage now and reports whether its changes reached the file; the object can be
  // used again afterwards (it reopens the file).
  bool Close();

  void SetPackWhenFreed(bool on) { pack_when_freed_ = on; }
  bool PackWhenFreed() const { return pack_when_freed_; }
  void SetSyncPolicy(SyncPolicy policy) { sync_ = policy; }
  SyncPolicy GetSyncPolicy() const { return sync_; }

  const std::string& FileName() const { return file_name_; }
  std::uint16_t Mode() const { return mode_; }
  const std::string& LastError() const { return last_error_; }

  // Looking inside (opens the file): every record in file order, live and deleted; the live
  // names in name order; the size of a live entry (-1 when there is none).
  std::vector<EntryRecord> Records();
  std::vector<std::string> LiveNames();
  std::int64_t EntrySize(std::string_view name);
  std::int32_t OpenHandleCount() const;
  // The date-times of a live entry as the record keeps them.
  bool GetEntryDateTimes(std::string_view name, DateTime& created, DateTime& modified);
  bool SetEntryDateTimes(std::string_view name, DateTime created, DateTime modified);

  // A storage file is valid when its header and directory agree with its size (the check every
  // opening makes).
  static bool IsValidStorageFile(const std::string& path);

 private:
  using Entry = TFileStorageEntryClass;
  using Handle = TFileStorageFileHandleClass;

  void EnsureOpen();
  void RecoverInterruptedPack();
  void CheckJournal();
  void LoadDirectory();
  void ResetState();
  bool ReadView(std::int64_t offset, void* buffer, std::size_t n, int& err) const;

  Entry* FindLive(std::string_view name);
  std::int32_t AddEntry(std::string_view name);  // with replacement
  Handle* GetHandle(std::int32_t handle);
  std::int64_t DataEnd() const;
  bool IsTail(std::int32_t entry) const;

  bool BeginWrite(int& err);
  bool MatchesDisk(std::int64_t size) const;
  bool WriteFile(std::int64_t offset, const void* data, std::size_t n, const char* what, int& err);
  bool WriteData(std::int64_t offset, const void* data, std::size_t n, int& err);
  bool FlushPending(int& err);
  bool WriteDirectory(int& err);
  bool FinishWrite(int& err);
  void AbortWrite();
  bool Flush(int& err);
  bool Free();
  void SetError(const std::string& what, int err);

  std::string file_name_;
  std::uint16_t mode_;
  AccessAndShare access_{};
  SyncPolicy sync_ = SyncPolicy::Full;
  bool pack_when_freed_ = false;
  bool restore_backup_ = true;  // a missing file comes back from its pack backup

  bool opened_ = false;
  io::File file_;
  Header header_{};
  std::int64_t size_at_open_ = 0;
  // The file's size and header as this storage last read or wrote them: a change begins only
  // when the file still matches, so that another opening's committed change is never overwritten
  // by a directory read before it.
  std::int64_t disk_size_ = -1;
  Header disk_header_{};
  bool discard_old_ = false;                  // opened with the create mode: the old content goes
  std::int64_t floor_ = kHeaderSize;          // where data may start when no record lies before
  std::optional<Journal::Contents> overlay_;  // the file as it was, when a journal could not be rolled back

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::int32_t, NameHash, NameEqual> index_;
  std::vector<std::unique_ptr<Handle>> handles_;
  std::int32_t open_handles_ = 0;
  std::int64_t others_end_ = kHeaderSize;  // the furthest data end of all records but the last
  bool last_is_tail_ = true;               // no other record's data lies after the last one's start

  bool directory_changed_ = false;
  bool data_changed_ = false;
  std::optional<timespec> last_change_;

  bool has_duplicates_ = false;        // the directory held two live records of one name
  bool failed_write_ = false;          // an entry's data was half rewritten in place: keep nothing
  std::vector<std::uint8_t> pending_;  // entry data not yet written, for the file at pending_offset_
  std::int64_t pending_offset_ = 0;
  bool writing_ = false;  // a change of the host file is under way (writer lock, journal)
  bool writer_locked_ = false;
  Journal journal_;
  std::string last_error_;
};

}  // namespace rudoz::storage
