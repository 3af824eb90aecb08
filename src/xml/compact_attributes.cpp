// The compact attribute block that elements made by the parser keep until a node-level
// operation needs attribute nodes.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "xml/internal.h"

namespace rudoz::xml {
namespace detail {

// Reorders only the offset table, never the entries. Each entry holds its name length in its first
// 4 bytes and its name bytes from byte 8. Up to 32 entries use insertion sort compared by
// NameLess; larger blocks use std::stable_sort on plain string_view order. Both sorts keep entries
// with equal names in their original order.
void Impl::SortAttrBlock(AttrBlock* b) noexcept {
  std::uint32_t* offs = b->Offsets();
  auto name = [b](std::uint32_t off) {
    const char* e = reinterpret_cast<const char*>(b) + off;
    std::uint32_t n;
    std::memcpy(&n, e, 4);
    return std::string_view(e + 8, n);
  };
  const std::uint32_t n = b->count;
  if (n <= 32) {  // the usual case: insertion sort, stable and without a buffer
    for (std::uint32_t i = 1; i < n; ++i) {
      const std::uint32_t x = offs[i];
      const std::string_view nx = name(x);
      std::uint32_t j = i;
      while (j > 0 && NameLess(nx, name(offs[j - 1]))) {
        offs[j] = offs[j - 1];
        --j;
      }
      offs[j] = x;
    }
    return;
  }
  std::stable_sort(offs, offs + n, [&](std::uint32_t x, std::uint32_t y) { return name(x) < name(y); });
}

// With sorted set this is a lower-bound binary search. For names [a, b, d] and "c": mid=1 gives
// "b"<"c" so lo=2, then mid=2 gives "d" not < "c" so hi=2. Name(2) is "d", so the result is -1. A
// null block also gives -1.
int Impl::FindCompact(const AttrBlock* b, bool sorted, std::string_view name) noexcept {
  if (b == nullptr) return -1;
  if (sorted) {
    std::uint32_t lo = 0, hi = b->count;
    while (lo < hi) {
      const std::uint32_t mid = (lo + hi) / 2;
      if (b->Name(mid) < name) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return (lo < b->count && b->Name(lo) == name) ? static_cast<int>(lo) : -1;
  }
  for (std::uint32_t i = 0; i < b->count; ++i)
    if (b->Name(i) == name) return static_cast<int>(i);
  return -1;
}

namespace {
// Frees a heap list block with the attribute nodes put into it so far.
void FreeFilledBlock(ListBlock* b) noexcept {
  // Each node was marked kOwned when it was put into the block. The mark is cleared before the
  // node is handed to DeleteNode.
  for (std::uint32_t i = 0; i < b->count; ++i) {
    Impl::Flags(*b->Items()[i]) &= static_cast<std::uint8_t>(~Impl::kOwned);
    Impl::DeleteNode(b->Items()[i]);
  }
  std::free(b);
}
}  // namespace

// Turns the compact block into an owning list of attribute nodes, and does nothing when the list
// already holds nodes. Capacity is at least 1, even for zero attributes. If an allocation throws
// partway, Held frees the nodes placed so far and HeldNode frees the current one. The element
// keeps its compact block untouched until the new list is fully built.
void Impl::Materialize(const TMyXMLElement& e) {
  TMyXMLNodeList& l = e.attrs_;
  AttrBlock* a = Compact(l);
  if (a == nullptr) return;
  const bool sorted = (l.bits_ & kListSorted) != 0;
  const bool raw = (a->flags & kAttrRaw) != 0;
  Held<ListBlock, &FreeFilledBlock> nb(
      static_cast<ListBlock*>(std::malloc(ListBlock::Bytes(std::max<std::uint32_t>(a->count, 1)))));
  if (nb == nullptr) throw std::bad_alloc();
  nb->count = 0;
  nb->cap = std::max<std::uint32_t>(a->count, 1);
  nb->hint = 0;
  nb->heap = 1;
  for (std::uint32_t i = 0; i < a->count; ++i) {
    HeldNode<TMyXMLAttribute> n(new TMyXMLAttribute(a->Name(i), a->Value(i)));
    // Nodes built from a raw block keep kRaw, so their GetText decodes the same way GetAttribute
    // does on the compact path.
    if (raw) n->flags_ |= kRaw;
    SetOwner(*n, e.owner_);
    n->flags_ |= kOwned;
    nb->Items()[nb->count++] = n.release();
  }
  // One word now holds the owning flag, the sorted flag carried over from the compact list, and
  // the block pointer. The compact block is freed only after the switch.
  l.bits_ = kListOwning | (sorted ? kListSorted : 0) | reinterpret_cast<std::uintptr_t>(nb.release());
  FreeAttrBlock(a);
}

// Returns the value as stored, possibly still encoded, without decoding it and without
// materializing nodes. A node of that name that is not an attribute still yields true, with an
// empty view.
bool Impl::StoredAttribute(const TMyXMLElement& e, std::string_view name, std::string_view* value) {
  const TMyXMLNodeList& l = e.attrs_;
  if (const AttrBlock* a = Compact(l)) {
    const int i = FindCompact(a, (l.bits_ & kListSorted) != 0, name);
    if (i < 0) return false;
    *value = a->Value(static_cast<std::uint32_t>(i));
    return true;
  }
  const TMyXMLNode* n = l.Find(name);
  if (n == nullptr) return false;
  *value = n->type_ == ntAttribute ? static_cast<const TMyXMLAttribute*>(n)->Value() : std::string_view{};
  return true;
}

}  // namespace detail
}  // namespace rudoz::xml
