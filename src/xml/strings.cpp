// String blocks: the storage of names and values.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "xml/internal.h"

namespace rudoz::xml {
namespace detail {

// The header word holds the length under kStrLenMask and the kStrHeap flag; the arena size 4 +
// length covers the header and the bytes.
void FreeStrBlock(std::uint32_t* block) noexcept {
  const std::uint32_t w = *block;
  if (w & kStrHeap) {
    std::free(block);
  } else {
    ArenaFree(block, 4 + (w & kStrLenMask));
  }
}

namespace {
void CheckLength(std::size_t n) {
  if (n > kStrLenMask) throw std::length_error("XML text longer than 1 GiB");
}
}  // namespace

// Empty text gives nullptr and no block; text longer than kStrLenMask raises before anything is
// allocated. The bytes follow the header with no terminator.
std::uint32_t* MakeHeapStrBlock(std::string_view s) {
  if (s.empty()) return nullptr;
  CheckLength(s.size());
  auto* b = static_cast<std::uint32_t*>(std::malloc(4 + s.size()));
  if (b == nullptr) throw std::bad_alloc();
  *b = static_cast<std::uint32_t>(s.size()) | kStrHeap;
  std::memcpy(b + 1, s.data(), s.size());
  return b;
}

}  // namespace detail
}  // namespace rudoz::xml
