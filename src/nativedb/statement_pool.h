#pragma once
// The session's pool of statement numbers: numbers the library handed out earlier and that a
// new prepare can reuse instead of having the library create another statement.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rudoz::nativedb {

struct TAsaStatement {
  std::uint16_t number = 0;
  bool inUse = false;
};

class TAsaStatementPool {
 public:
  static constexpr std::size_t kDefaultCapacity = 32767;
  explicit TAsaStatementPool(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // The first number not in use, 0 when none (the library then assigns a new one).
  std::uint16_t FreeNumber() const;
  // After a successful prepare: marks the number in use; a number the pool does not hold is
  // added (as in use) when the interface version is 6 or more and there is room.
  void MarkInUse(std::uint16_t number, int interfaceVersion);
  // After a drop: the number may be reused.
  void Release(std::uint16_t number);
  void Clear() { items_.clear(); }

  std::size_t Count() const { return items_.size(); }
  const std::vector<TAsaStatement>& Items() const { return items_; }

 private:
  std::size_t capacity_;
  std::vector<TAsaStatement> items_;
};

}  // namespace rudoz::nativedb
