/*
 * Gives every stream a size and a read-to-end built only on Seek and Read, and implements the
 * entry stream by forwarding each read, write, seek and resize to the owning TFileStorageSystem by
 * handle number. The constructor opens or creates the entry before the base class stores the
 * handle, so a failed open throws StorageError and no stream exists. The handle is closed exactly
 * once, by Close or by the destructor, because Close marks it -1. Negative results from the
 * storage's read and write become zero.
 */
#include "storage/streams.h"

#include "storage/file_storage.h"
#include "storage/storage_texts.h"

namespace rudoz::storage {

// Seeks to the end to learn the size, then returns to the saved position, so the stream position
// is left unchanged.
std::int64_t Stream::Size() {
  std::int64_t position = Seek(0, SeekOrigin::Current);
  std::int64_t size = Seek(0, SeekOrigin::End);
  Seek(position, SeekOrigin::Beginning);
  return size;
}

// Reads in 64 KiB chunks until Read returns zero or less, which the entry stream also returns on
// failure, so an error simply ends the data early.
std::vector<std::uint8_t> Stream::ReadRest() {
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[65536];
  for (;;) {
    std::int32_t n = Read(buffer, sizeof buffer);
    if (n <= 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

namespace {
// Mode -1 creates the entry, and any other value is passed on as an open mode. A negative handle
// throws with the matching text formatted with the entry name.
std::int32_t OpenOrThrow(TFileStorageSystem* storage, std::int32_t mode, std::string_view name) {
  if (!storage) throw StorageError(texts::kFileSystemNil);
  std::int32_t handle;
  const char* text;
  if (mode == -1) {
    handle = storage->CreateEntry(name);
    text = texts::kCannotCreateEntry;
  } else {
    handle = storage->OpenEntry(name, static_cast<std::uint16_t>(mode));
    text = texts::kCannotOpenEntry;
  }
  if (handle < 0) throw StorageError(FormatText(text, name));
  return handle;
}
}  // namespace

TStoragedFileStream::TStoragedFileStream(TFileStorageSystem* storage, std::int32_t mode, std::string_view name)
    : THandleStream(OpenOrThrow(storage, mode, name)), storage_(storage) {}

// The result of Close is dropped here, so callers that must know whether the data reached the file
// have to call Close themselves.
TStoragedFileStream::~TStoragedFileStream() { Close(); }

bool TStoragedFileStream::Close() {
  // After a close handle_ is -1, so later calls, including the destructor's, return true without
  // touching the storage.
  if (handle_ < 0) return true;
  bool ok = storage_->CloseHandle(handle_);
  handle_ = -1;
  return ok;
}

// TruncateHandle takes no size, so the position is moved to size first, and the old position is
// restored afterwards.
void TStoragedFileStream::SetSize(std::int64_t size) {
  std::int64_t position = Seek(0, SeekOrigin::Current);
  Seek(size, SeekOrigin::Beginning);
  storage_->TruncateHandle(handle_);
  Seek(position, SeekOrigin::Beginning);
}

std::int32_t TStoragedFileStream::Read(void* buffer, std::int32_t count) {
  std::int32_t n = storage_->ReadHandle(handle_, buffer, count);
  // A failed read counts as zero bytes, the same result as the end of the entry.
  return n < 0 ? 0 : n;
}

std::int32_t TStoragedFileStream::Write(const void* buffer, std::int32_t count) {
  std::int32_t n = storage_->WriteHandle(handle_, buffer, count);
  return n < 0 ? 0 : n;
}

std::int64_t TStoragedFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  // The origin goes to the storage as its int value: 0 beginning, 1 current, 2 end.
  return storage_->SeekHandle(handle_, offset, static_cast<int>(origin));
}

}  // namespace rudoz::storage
