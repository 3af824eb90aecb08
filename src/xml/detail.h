#pragma once
// Storage details of the XML model that the public classes need for their layout. Not an
// interface: use the operations of my_xml.h.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace rudoz::xml {
class TMyXMLDocument;
class TMyXMLNode;

namespace detail {

// A string is one block: a 32-bit length word followed by the bytes (no terminator). The
// length word keeps the length in bits 0-29, bit 30 marks a block that is never freed on its
// own (a static name, or a parsed text's value that sits in one piece with its node and goes
// with it) and bit 31 a block from the ordinary heap; blocks without either bit live in the
// parser's arena (arena.h). The empty string has no block.
inline constexpr std::uint32_t kStrLenMask = 0x3FFFFFFFu;
inline constexpr std::uint32_t kStrStatic = 0x40000000u;
inline constexpr std::uint32_t kStrHeap = 0x80000000u;

// Frees a string block of either origin (nothing for static blocks and null).
void FreeStrBlock(std::uint32_t* block) noexcept;
inline void ReleaseStrBlock(std::uint32_t* block) noexcept {
  if (block != nullptr && !(*block & kStrStatic)) FreeStrBlock(block);
}
// A heap block holding the bytes (null for the empty string).
std::uint32_t* MakeHeapStrBlock(std::string_view s);

class XStr {
 public:
  XStr() noexcept = default;
  explicit XStr(std::uint32_t* block) noexcept : h_(block) {}
  ~XStr() { ReleaseStrBlock(h_); }
  XStr(const XStr&) = delete;
  XStr& operator=(const XStr&) = delete;

  std::string_view View() const noexcept {
    if (h_ == nullptr) return {};
    return {reinterpret_cast<const char*>(h_ + 1), *h_ & kStrLenMask};
  }
  std::size_t Size() const noexcept { return h_ == nullptr ? 0 : (*h_ & kStrLenMask); }
  bool Empty() const noexcept { return Size() == 0; }

  // Heap copy of s (the old block is freed afterwards, so s may view the old value).
  void Assign(std::string_view s) {
    if (s.empty()) {
      Release();
      return;
    }
    std::uint32_t* n = MakeHeapStrBlock(s);
    ReleaseStrBlock(h_);
    h_ = n;
  }
  // Takes over a block made by the arena, the heap or a static table.
  void Adopt(std::uint32_t* block) noexcept {
    ReleaseStrBlock(h_);
    h_ = block;
  }
  void Release() noexcept {
    if (h_ != nullptr) {
      ReleaseStrBlock(h_);
      h_ = nullptr;
    }
  }
  void Swap(XStr& other) noexcept { std::swap(h_, other.h_); }

 private:
  std::uint32_t* h_ = nullptr;
};

// The owner-document reference of a node. A document owns one handle; every node that names
// the document as its owner holds a counted reference to it. When the document is destroyed
// the handle forgets it, so nodes that outlive their document (removed by the caller, kept in
// the orphan registry) never reach a freed document.
struct DocHandle {
  TMyXMLDocument* doc;
  std::size_t refs;
};

inline void AddRef(DocHandle* h) noexcept {
  if (h != nullptr) ++h->refs;
}
inline void ReleaseRef(DocHandle* h) noexcept {
  if (h != nullptr && --h->refs == 0) delete h;
}

struct Impl;          // the model's internal operations (internal.h)
struct ParsedTag {};  // selects the parser's constructors

}  // namespace detail
}  // namespace rudoz::xml
