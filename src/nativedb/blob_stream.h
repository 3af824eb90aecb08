#pragma once
// Streams over long column values of the current row, and the manager that keeps one stream
// per long column. A stream loads its value on first use; moving to another row resets them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rudoz::nativedb {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TNativeBlobManager;

class TNativeBlobStream {
 public:
  TNativeBlobStream(std::string fieldName, TNativeBlobManager* manager)
      : fieldName_(std::move(fieldName)), manager_(manager) {}
  virtual ~TNativeBlobStream() = default;
  TNativeBlobStream(const TNativeBlobStream&) = delete;
  TNativeBlobStream& operator=(const TNativeBlobStream&) = delete;

  // Copies up to `count` bytes from the position; returns the count copied.
  virtual std::size_t Read(void* buffer, std::size_t count);
  // Writes at the position, growing the data; returns `count`.
  std::size_t Write(const void* buffer, std::size_t count);
  // The new position, kept within 0 and the size; -1 for an invalid target.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
  // The size when loaded, else 0.
  virtual std::int64_t GetSize();
  std::int64_t Position() const { return position_; }
  // Drops the data: size, position and loaded 0, empty true.
  void Reset();

  // The whole value (loads it first).
  std::vector<std::uint8_t> ReadAll();

  const std::string& FieldName() const { return fieldName_; }
  TNativeBlobManager* Manager() const { return manager_; }
  bool Loaded() const { return loaded_; }
  bool Empty() const { return empty_; }

 protected:
  // Stores a loaded value.
  void SetData(std::vector<std::uint8_t> data);

 private:
  std::string fieldName_;
  TNativeBlobManager* manager_;
  std::vector<std::uint8_t> data_;
  std::int64_t position_ = 0;
  bool loaded_ = false;
  bool empty_ = true;
};

class TNativeBlobManager {
 public:
  void Add(std::unique_ptr<TNativeBlobStream> stream) { streams_.push_back(std::move(stream)); }
  void Clear() { streams_.clear(); }
  // Every stream forgets its value (the current row changed).
  void ResetAll();
  int Count() const { return static_cast<int>(streams_.size()); }
  TNativeBlobStream* Get(int index) const;
  // The stream of a field (name ignoring case); ENativeException "Field "%s" is not a blob".
  TNativeBlobStream& Find(std::string_view fieldName) const;

 private:
  std::vector<std::unique_ptr<TNativeBlobStream>> streams_;
};

}  // namespace rudoz::nativedb
