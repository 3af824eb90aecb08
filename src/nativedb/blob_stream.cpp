/*
 * Keeps a long column's value as an in-memory byte buffer with a read/write position, and a
 * manager that owns one such stream per field and finds them by index or by name ignoring case.
 * Write marks a stream loaded, while Read and GetSize treat an unloaded stream as holding nothing.
 */
#include "nativedb/blob_stream.h"

#include <algorithm>
#include <cstring>

#include "nativedb/native_exception.h"
#include "nativedb/native_texts.h"
#include "nativedb/text_helpers.h"
#include "platform/ignore_case.h"

namespace rudoz::nativedb {

std::size_t TNativeBlobStream::Read(void* buffer, std::size_t count) {
  // An unloaded stream, or a position at or past the end, reads nothing; with size 10 and position
  // 7, a request for 5 copies 3.
  if (!loaded_ || position_ >= static_cast<std::int64_t>(data_.size())) return 0;
  std::size_t n = std::min(count, data_.size() - static_cast<std::size_t>(position_));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

std::size_t TNativeBlobStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  // A position beyond the end is allowed; resize fills the gap with zero bytes, so writing 4 at
  // position 12 of a 10-byte value gives size 16.
  std::size_t end = static_cast<std::size_t>(position_) + count;
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ = static_cast<std::int64_t>(end);
  loaded_ = true;
  empty_ = false;
  return count;
}

std::int64_t TNativeBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  switch (origin) {
    case TSeekOrigin::soBeginning:
      base = 0;
      break;
    case TSeekOrigin::soCurrent:
      base = position_;
      break;
    case TSeekOrigin::soEnd:
      // GetSize is 0 while unloaded, so seeking from the end then counts from 0.
      base = GetSize();
      break;
  }
  // Only a negative target is refused, leaving the position unchanged; a target past the size is
  // kept as given.
  std::int64_t target = base + offset;
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

std::int64_t TNativeBlobStream::GetSize() { return loaded_ ? static_cast<std::int64_t>(data_.size()) : 0; }

void TNativeBlobStream::Reset() {
  data_.clear();
  // Also releases the buffer's memory, not just its contents.
  data_.shrink_to_fit();
  position_ = 0;
  loaded_ = false;
  empty_ = true;
}

std::vector<std::uint8_t> TNativeBlobStream::ReadAll() {
  std::int64_t size = GetSize();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
  // Goes through the virtual GetSize and Read, so a subclass's versions supply the bytes; the
  // caller's position is restored afterwards.
  std::int64_t saved = position_;
  position_ = 0;
  std::size_t n = size > 0 ? Read(out.data(), out.size()) : 0;
  out.resize(n);
  position_ = saved;
  return out;
}

void TNativeBlobStream::SetData(std::vector<std::uint8_t> data) {
  data_ = std::move(data);
  position_ = 0;
  loaded_ = true;
  // Empty reflects the stored value's length, while loaded stays true even for a zero-length
  // value.
  empty_ = data_.empty();
}

void TNativeBlobManager::ResetAll() {
  for (auto& s : streams_) s->Reset();
}

TNativeBlobStream* TNativeBlobManager::Get(int index) const {
  // An index out of range yields null instead of throwing.
  return index >= 0 && index < Count() ? streams_[static_cast<std::size_t>(index)].get() : nullptr;
}

TNativeBlobStream& TNativeBlobManager::Find(std::string_view fieldName) const {
  // With duplicate names the first stream added wins.
  for (const auto& s : streams_)
    if (platform::EqualsIgnoreCase(s->FieldName(), fieldName)) return *s;
  throw ENativeException(Sprintf(texts::kFieldNotBlob, std::string(fieldName).c_str()));
}

}  // namespace rudoz::nativedb
