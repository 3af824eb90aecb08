// TMyXMLCache and the recycling of a document's nodes.
#include "xml/internal.h"

namespace rudoz::xml {
namespace detail {

namespace {

// Clears every flag except kArena, so a cached node is neither owned, attached nor registered.
// Releases the name except for text, comment and CDATA nodes, and releases the value of character
// nodes.
void Strip(TMyXMLNode& n) noexcept {
  Impl::Flags(n) &= Impl::kArena;
  if (n.Type() != ntText && n.Type() != ntComment && n.Type() != ntCData) Impl::NameStr(n).Release();
  if (IsCharacterKind(static_cast<std::uint8_t>(n.Type()))) Impl::Value(static_cast<TMyXMLCharacterNode&>(n)).Release();
}

void DropBlockOnly(TMyXMLNodeList& l) noexcept {
  Impl::FreeListBlock(Impl::Block(l));
  Impl::AdoptListBlock(l, nullptr);
}

}  // namespace

void Impl::RecycleTree(TMyXMLDocument& doc, TMyXMLNode* root) {
  // Gives the attribute nodes of an element back to the cache. A compact attribute block holds no
  // nodes and is simply freed. The list is left marked sorted, which the parser clears again when
  // it reuses the element.
  auto recycleAttrs = [&doc](TMyXMLNode* n) {
    if (n->type_ != ntElement) return;
    TMyXMLNodeList& attrs = static_cast<TMyXMLElement*>(n)->attrs_;
    if (IsCompact(attrs)) {
      DestroyItems(attrs);
    } else if (ListBlock* b = Block(attrs)) {
      for (std::uint32_t i = 0; i < b->count; ++i) {
        TMyXMLNode* a = b->Items()[i];
        // kOwned must go before Put: the cache list's Insert throws for an owned node, and the
        // destructor called by delete in the catch aborts on one.
        a->flags_ &= static_cast<std::uint8_t>(~kOwned);
        a->parent_ = nullptr;
        a->level_ = 0;
        Strip(*a);
        try {
          doc.cache_.Put(a);
        } catch (...) {
          delete a;
        }
      }
      DropBlockOnly(attrs);
    }
    SetSortedBit(attrs, true);
  };
  auto finish = [&doc](TMyXMLNode* n) {
    // Clearing kAttached as well keeps a delete in the catch from reaching back into the parent's
    // child list, which the walk is still reading.
    n->flags_ &= static_cast<std::uint8_t>(~(kOwned | kAttached));
    n->parent_ = nullptr;
    n->level_ = 0;
    DropBlockOnly(n->children_);
    Strip(*n);
    try {
      doc.cache_.Put(n);
    } catch (...) {
      delete n;
    }
  };
  // A root without children is left as it is; the root itself is never recycled.
  if (root->children_.Count() == 0) return;
  // Post-order walk without allocating: down the first children, then along the siblings; a
  // node is finished once all its children are.
  TMyXMLNode* n = root->children_.Item(0);
  recycleAttrs(n);
  for (;;) {
    while (n->children_.Count() > 0) {
      n = n->children_.Item(0);
      recycleAttrs(n);
    }
    for (;;) {
      TMyXMLNode* p = n->parent_;
      // next must be read before finish(n), which clears parent_. Item returns nullptr past the
      // last child, which ends the sibling run. Visiting siblings in order lets IndexOf's hint
      // usually find n at once.
      TMyXMLNode* next = p->children_.Item(p->children_.IndexOf(n) + 1);
      finish(n);
      if (next != nullptr) {
        n = next;
        recycleAttrs(n);
        break;
      }
      // All of p's children are finished, so only p's block is left to free; finish(p) then finds
      // no block.
      DropBlockOnly(p->children_);
      if (p == root) return;
      n = p;
    }
  }
}

}  // namespace detail

using detail::Impl;

// =============================================================================================
// TMyXMLCache

int TMyXMLCache::Count(NodeType kind) const noexcept {
  const int s = Slot(kind);
  return s < 0 ? 0 : lists_[s].Count();
}

int TMyXMLCache::Total() const noexcept {
  int n = 0;
  for (const auto& l : lists_) n += l.Count();
  return n;
}

void TMyXMLCache::Clear() {
  for (auto& l : lists_) l.Clear();
}

// Takes the last node of the kind's list, so the most recently cached node is reused first. Kinds
// without a slot, and empty lists, give nullptr.
TMyXMLNode* TMyXMLCache::Take(NodeType kind) noexcept {
  const int s = Slot(kind);
  if (s < 0) return nullptr;
  const int n = lists_[s].Count();
  if (n == 0) return nullptr;
  return lists_[s].Extract(lists_[s].Item(n - 1)).release();
}

// A kind without a slot is freed instead of cached. Insert may throw, which RecycleTree catches by
// deleting the node.
void TMyXMLCache::Put(TMyXMLNode* node) {
  const int s = Slot(node->Type());
  if (s < 0) {
    delete node;
    return;
  }
  lists_[s].Insert(lists_[s].Count(), node);
}

}  // namespace rudoz::xml
