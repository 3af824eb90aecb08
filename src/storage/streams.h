#pragma once
// Streams: the small base every stream of the storage code derives from, the handle stream, and
// the stream over one entry of a storage.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rudoz::storage {

class TFileStorageSystem;

enum class SeekOrigin : int { Beginning = 0, Current = 1, End = 2 };

class Stream {
 public:
  virtual ~Stream() = default;
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual void SetSize(std::int64_t size) = 0;

  std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Beginning); }
  std::int64_t Size();
  // Everything from the position to the end.
  std::vector<std::uint8_t> ReadRest();
};

class THandleStream : public Stream {
 public:
  explicit THandleStream(std::int32_t handle) : handle_(handle) {}
  std::int32_t Handle() const { return handle_; }

 protected:
  std::int32_t handle_;
};

// A stream over one entry: its handle is a handle number of the storage. Mode -1 creates the
// entry (replacing a live one of the same name); any other mode opens it. Throws StorageError
// when the entry cannot be created or opened.
class TStoragedFileStream : public THandleStream {
 public:
  TStoragedFileStream(TFileStorageSystem* storage, std::int32_t mode, std::string_view name);
  ~TStoragedFileStream() override;
  TStoragedFileStream(const TStoragedFileStream&) = delete;
  TStoragedFileStream& operator=(const TStoragedFileStream&) = delete;

  void SetSize(std::int64_t size) override;
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

  // Closes the handle now and tells whether its data reached the file (the destructor closes
  // it otherwise).
  bool Close();
  TFileStorageSystem* Storage() const { return storage_; }

 private:
  TFileStorageSystem* storage_;
};

}  // namespace rudoz::storage
