// TMyXMLNodeList and its item blocks.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "xml/internal.h"

namespace rudoz::xml {
namespace detail {

// The heap bit chooses between free and returning the block to the arena at its full capacity
// size. A null block is ignored.
void Impl::FreeListBlock(ListBlock* b) noexcept {
  if (b == nullptr) return;
  if (b->heap) {
    std::free(b);
  } else {
    ArenaFree(b, ListBlock::Bytes(b->cap));
  }
}

// Arena attribute blocks give back their recorded total size.
void Impl::FreeAttrBlock(AttrBlock* b) noexcept {
  if (b == nullptr) return;
  if (b->flags & kAttrHeap) {
    std::free(b);
  } else {
    ArenaFree(b, b->size);
  }
}

// Grows to at least n: a new block starts at 4 items, an existing one doubles, and any growth is
// capped at 0x3FFFFFFF items. Example: cap 4 holding 4, asked for 5, gives cap 8. A heap block is
// reallocated in place; a missing or arena block is replaced by a new heap block, so every block
// that has grown here lives on the heap.
void Impl::Reserve(TMyXMLNodeList& l, std::uint32_t n) {
  ListBlock* b = Block(l);
  if (b != nullptr && b->cap >= n) return;
  if (n > 0x3FFFFFFFu) throw std::length_error("node list too long");
  std::uint32_t cap = b == nullptr ? 4 : std::max<std::uint32_t>(4, b->cap * 2);
  // Doubling anything above 0x1FFFFFFF would pass the cap, so the cap is used directly.
  if (b != nullptr && b->cap > 0x1FFFFFFFu) cap = 0x3FFFFFFFu;
  cap = std::max(cap, n);
  ListBlock* nb;
  if (b != nullptr && b->heap) {
    nb = static_cast<ListBlock*>(std::realloc(b, ListBlock::Bytes(cap)));
    // realloc leaves the old block alive on failure, and the list still points at it, so a throw
    // leaves the list unchanged.
    if (nb == nullptr) throw std::bad_alloc();
  } else {
    nb = static_cast<ListBlock*>(std::malloc(ListBlock::Bytes(cap)));
    if (nb == nullptr) throw std::bad_alloc();
    if (b != nullptr) {
      // Copies the header together with the used items only. The header brings count and hint
      // along; cap is set below.
      std::memcpy(nb, b, ListBlock::Bytes(b->count));
      FreeListBlock(b);
    } else {
      nb->count = 0;
      nb->hint = 0;
    }
    nb->heap = 1;
  }
  nb->cap = cap;
  AdoptListBlock(l, nb);
}

// Empties the list and frees its storage, deleting the nodes only when the list owns them. A
// compact attribute block holds no nodes, so only the block is freed and just the owning and
// sorted bits stay.
void Impl::DestroyItems(TMyXMLNodeList& l) noexcept {
  if (IsCompact(l)) {
    AttrBlock* a = Compact(l);
    l.bits_ &= kListOwning | kListSorted;
    FreeAttrBlock(a);
    return;
  }
  ListBlock* b = Block(l);
  if (b == nullptr) return;
  // The list is emptied before any node is deleted, so a destructor that looks at this list finds
  // nothing in it.
  l.bits_ &= kListFlags;
  ArenaBatch batch;
  if (l.bits_ & kListOwning) {
    TMyXMLNode** items = b->Items();
    for (std::uint32_t i = 0; i < b->count; ++i) {
      // Clearing both bits makes the destructor neither abort on kOwned nor try to take the node
      // out of its parent's list.
      items[i]->flags_ &= static_cast<std::uint8_t>(~(kOwned | kAttached));
      DeleteNode(items[i]);
    }
  }
  FreeListBlock(b);
}

}  // namespace detail

using detail::Impl;
using detail::ListBlock;

// ----- TMyXMLNodeList

void TMyXMLNodeList::DestroyAll() noexcept { Impl::DestroyItems(*this); }

// Frees this list's own items first, then takes the other's block and flags. The other list keeps
// only its owning and sorted bits, so it no longer refers to the block and its destructor frees
// nothing.
TMyXMLNodeList& TMyXMLNodeList::operator=(TMyXMLNodeList&& other) noexcept {
  if (this != &other) {
    Impl::DestroyItems(*this);
    bits_ = other.bits_;
    other.bits_ &= kOwning | kSorted;
  }
  return *this;
}

// A compact attribute list keeps its count in the attribute block.
int TMyXMLNodeList::Count() const noexcept {
  if (bits_ & kCompact) return static_cast<int>(Impl::Compact(*this)->count);
  const ListBlock* b = Impl::Block(*this);
  return b == nullptr ? 0 : static_cast<int>(b->count);
}

TMyXMLNode* TMyXMLNodeList::Item(int position) const noexcept {
  ListBlock* b = Impl::Block(*this);
  // Negative or too-large positions give nullptr. RecycleTree relies on this to detect the end of
  // a sibling run.
  if (b == nullptr || position < 0 || static_cast<std::uint32_t>(position) >= b->count) return nullptr;
  return b->Items()[position];
}

TMyXMLNode* const* TMyXMLNodeList::begin() const noexcept {
  ListBlock* b = Impl::Block(*this);
  return b == nullptr ? nullptr : b->Items();
}

TMyXMLNode* const* TMyXMLNodeList::end() const noexcept {
  ListBlock* b = Impl::Block(*this);
  return b == nullptr ? nullptr : b->Items() + b->count;
}

namespace {
// First position whose name is not less than name.
std::uint32_t LowerBound(ListBlock* b, std::string_view name) noexcept {
  // Binary search over names. Example with a, c, e and name d: mid 1 (c < d) makes lo 2, mid 2 (e
  // not < d) makes hi 2, so the result is 2.
  std::uint32_t lo = 0, hi = b->count;
  TMyXMLNode** items = b->Items();
  while (lo < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (items[mid]->Name() < name) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

void TakeOver(TMyXMLNode& node) {
  // Only the owned bit is checked: a node in a non-owning list can still be taken over.
  if (Impl::Flags(node) & Impl::kOwned) throw std::logic_error("the node already belongs to an owning node list");
}

// Reserve runs first and may move the block, so the block is read only after it. A throw from
// Reserve leaves the list and the node unchanged. An owning list takes the node out of the orphan
// registry before marking it owned.
void InsertAt(TMyXMLNodeList& l, std::uint32_t pos, TMyXMLNode* node, bool owning) {
  Impl::Reserve(l, static_cast<std::uint32_t>(l.Count()) + 1);
  ListBlock* b = Impl::Block(l);
  TMyXMLNode** items = b->Items();
  std::memmove(items + pos + 1, items + pos, sizeof(TMyXMLNode*) * (b->count - pos));
  items[pos] = node;
  ++b->count;
  if (owning) {
    if (Impl::Flags(*node) & Impl::kInRegistry) Impl::Unregister(*node);
    Impl::Flags(*node) |= Impl::kOwned;
  }
}

// The hint moves down with the items after pos, so it keeps pointing at the same node.
void EraseAt(ListBlock* b, std::uint32_t pos) noexcept {
  TMyXMLNode** items = b->Items();
  std::memmove(items + pos, items + pos + 1, sizeof(TMyXMLNode*) * (b->count - pos - 1));
  --b->count;
  if (b->hint > pos && b->hint > 0) --b->hint;
}
}  // namespace

// In a sorted list the lower bound is the insertion point, and an equal name there means a
// duplicate. TakeOver runs before the duplicate check, so an already owned node throws even when
// it would have been refused.
int TMyXMLNodeList::Add(TMyXMLNode* node) {
  if (node == nullptr) throw std::invalid_argument("TMyXMLNodeList::Add: no node");
  if (OwnsNodes()) TakeOver(*node);
  std::uint32_t pos = static_cast<std::uint32_t>(Count());
  if (Sorted()) {
    if (ListBlock* b = Impl::Block(*this)) {
      pos = LowerBound(b, node->Name());
      if (pos < b->count && b->Items()[pos]->Name() == node->Name()) return -1;
    }
  }
  InsertAt(*this, pos, node, OwnsNodes());
  return static_cast<int>(pos);
}

void TMyXMLNodeList::Insert(int position, TMyXMLNode* node) {
  // Checks run in order: sorted list, null node, range, ownership. Nothing is changed before all
  // of them pass.
  if (Sorted()) detail::ThrowXML(xeSortedList, "Operation not allowed on sorted list");
  if (node == nullptr) throw std::invalid_argument("TMyXMLNodeList::Insert: no node");
  if (position < 0 || position > Count())
    throw std::out_of_range(detail::FormatMessage("List index out of bounds (%s)", std::to_string(position)));
  if (OwnsNodes()) TakeOver(*node);
  InsertAt(*this, static_cast<std::uint32_t>(position), node, OwnsNodes());
}

void TMyXMLNodeList::Delete(int position) {
  ListBlock* b = Impl::Block(*this);
  if (b == nullptr || position < 0 || static_cast<std::uint32_t>(position) >= b->count)
    throw std::out_of_range(detail::FormatMessage("List index out of bounds (%s)", std::to_string(position)));
  TMyXMLNode* node = b->Items()[position];
  // The item is erased before it is deleted, and its bits are cleared, so its destructor does not
  // look for it in this list again.
  EraseAt(b, static_cast<std::uint32_t>(position));
  if (OwnsNodes()) {
    Impl::Flags(*node) &= static_cast<std::uint8_t>(~(Impl::kOwned | Impl::kAttached));
    Impl::DeleteNode(node);
  }
}

// The node is removed in every case when found; only an owning list passes ownership on in the
// returned pointer.
std::unique_ptr<TMyXMLNode> TMyXMLNodeList::Extract(TMyXMLNode* node) {
  const int i = IndexOf(node);
  if (i < 0) return nullptr;
  EraseAt(Impl::Block(*this), static_cast<std::uint32_t>(i));
  if (!OwnsNodes()) return nullptr;
  Impl::Flags(*node) &= static_cast<std::uint8_t>(~(Impl::kOwned | Impl::kAttached));
  return std::unique_ptr<TMyXMLNode>(node);
}

void TMyXMLNodeList::Clear() { Impl::DestroyItems(*this); }

int TMyXMLNodeList::IndexOf(const TMyXMLNode* node) const noexcept {
  ListBlock* b = Impl::Block(*this);
  if (b == nullptr || node == nullptr) return -1;
  TMyXMLNode** items = b->Items();
  // A sorted list can hold equal names, because SetSorted keeps duplicates, so the whole run of
  // equal names is searched for the pointer. The sorted path leaves the hint alone.
  if (Sorted()) {
    for (std::uint32_t i = LowerBound(b, node->Name()); i < b->count && items[i]->Name() == node->Name(); ++i)
      if (items[i] == node) return static_cast<int>(i);
    return -1;
  }
  // Checking the hint and the slot after it first makes a walk through consecutive items find each
  // one without a scan.
  const std::uint32_t h = b->hint;
  if (h < b->count && items[h] == node) return static_cast<int>(h);
  if (h + 1 < b->count && items[h + 1] == node) {
    b->hint = h + 1;
    return static_cast<int>(h + 1);
  }
  for (std::uint32_t i = 0; i < b->count; ++i) {
    if (items[i] == node) {
      b->hint = i;
      return static_cast<int>(i);
    }
  }
  return -1;
}

TMyXMLNode* TMyXMLNodeList::Find(std::string_view name) const noexcept {
  ListBlock* b = Impl::Block(*this);
  if (b == nullptr) return nullptr;
  TMyXMLNode** items = b->Items();
  // The lower bound is the first of any run of equal names, matching the unsorted search's first
  // match.
  if (Sorted()) {
    const std::uint32_t i = LowerBound(b, name);
    return (i < b->count && items[i]->Name() == name) ? items[i] : nullptr;
  }
  for (std::uint32_t i = 0; i < b->count; ++i)
    if (items[i]->Name() == name) return items[i];
  return nullptr;
}

void TMyXMLNodeList::SetSorted(bool sorted) {
  if (sorted && !Sorted()) {
    if (ListBlock* b = Impl::Block(*this)) {
      // A stable sort keeps equal names in their present order. The hint is reset because
      // positions have changed. Turning sorting off leaves the order as it is.
      std::stable_sort(b->Items(), b->Items() + b->count,
                       [](const TMyXMLNode* x, const TMyXMLNode* y) { return x->Name() < y->Name(); });
      b->hint = 0;
    }
  }
  Impl::SetSortedBit(*this, sorted);
}

}  // namespace rudoz::xml
