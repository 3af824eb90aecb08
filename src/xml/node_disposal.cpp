// How nodes are freed: the destructor, the destroying delete and the flat teardown of subtrees.
#include <cstdio>
#include <cstdlib>

#include "xml/internal.h"

namespace rudoz::xml {
namespace detail {

namespace {

// Children of nodes being destroyed wait here, chained through their parent field, so that
// destroying a deep tree does not recurse.
thread_local TMyXMLNode* tPending = nullptr;
thread_local bool tDraining = false;

}  // namespace

void Impl::DeleteNode(TMyXMLNode* n) noexcept { DisposeTree(n); }

std::size_t Impl::ArenaBytes(const TMyXMLNode* n) noexcept {
  if (n->type_ == ntElement) {
    // An element made by the parser may hold its name right behind it.
    const std::string_view name = n->name_.View();
    std::size_t size = sizeof(TMyXMLElement);
    if (!name.empty() && name.data() == reinterpret_cast<const char*>(n) + sizeof(TMyXMLElement) + 4)
      size += 4 + name.size();
    return size;
  }
  if (!IsCharacterKind(n->type_)) return sizeof(TMyXMLNode);
  // A text made by the parser may hold its value right behind it.
  std::size_t size = sizeof(TMyXMLText);
  const std::string_view v = Value(*static_cast<const TMyXMLCharacterNode*>(n)).View();
  if (!v.empty() && v.data() == reinterpret_cast<const char*>(n) + sizeof(TMyXMLText) + 4) size += 4 + v.size();
  return size;
}

namespace {

// Hands the children of n to the pending chain and frees its child block.
void PendChildren(TMyXMLNode* n) noexcept {
  TMyXMLNodeList& kids = Impl::Children(*n);
  if (ListBlock* b = Impl::Block(kids)) {
    for (std::uint32_t i = 0; i < b->count; ++i) {
      TMyXMLNode* c = b->Items()[i];
      Impl::Flags(*c) &= static_cast<std::uint8_t>(~(Impl::kOwned | Impl::kAttached));
      Impl::ParentRef(*c) = tPending;
      tPending = c;
    }
    Impl::FreeListBlock(b);
    Impl::AdoptListBlock(kids, nullptr);
  }
}

}  // namespace

// Frees one node that sits in no list. Text and element nodes made by the parser are taken
// apart here directly (what their destructors would do, without the virtual chain); any other
// node goes through delete. Children go to the pending chain.
void Impl::DisposeOne(TMyXMLNode* n) noexcept {
  const std::uint8_t f = n->flags_;
  if ((f & (kArena | kInRegistry)) == kArena) {
    if (n->type_ == ntText) {
#ifdef RUDOZ_XML_ASAN
      const std::size_t size = ArenaBytes(n);
#else
      const std::size_t size = sizeof(TMyXMLText);     // (the size only serves the address sanitizer)
#endif
      Value(*static_cast<TMyXMLText*>(n)).Release();
      PendChildren(n);
      ReleaseRef(n->owner_);
      ArenaFree(n, size);
      return;
    }
    if (n->type_ == ntElement && !Block(static_cast<TMyXMLElement*>(n)->attrs_)) {
      auto* e = static_cast<TMyXMLElement*>(n);
      if (AttrBlock* a = Compact(e->attrs_)) FreeAttrBlock(a);
#ifdef RUDOZ_XML_ASAN
      const std::size_t size = ArenaBytes(n);
#else
      const std::size_t size = sizeof(TMyXMLElement);  // (the size only serves the address sanitizer)
#endif
      n->name_.Release();
      PendChildren(n);
      ReleaseRef(n->owner_);
      ArenaFree(n, size);
      return;
    }
  }
  delete n;
}

void Impl::DisposeTree(TMyXMLNode* n) noexcept {
  if (tDraining) {  // an outer call drains the chain
    n->parent_ = tPending;
    tPending = n;
    return;
  }
  ArenaBatch batch;
  tDraining = true;
  DisposeOne(n);
  while (tPending != nullptr) {
    TMyXMLNode* m = tPending;
    tPending = m->parent_;
    m->parent_ = nullptr;
    DisposeOne(m);
  }
  tDraining = false;
}

}  // namespace detail

using detail::Impl;

TMyXMLNode::~TMyXMLNode() {
  if (flags_ & kInRegistry) Impl::Unregister(*this);
  if (flags_ & kAttached) {
    // Deleted while in its parent's child list: take it out first.
    TMyXMLNode* p = parent_;
    p->children_.Extract(this).release();
    if (p->type_ == ntDocument) {
      auto* d = static_cast<TMyXMLDocument*>(p);
      if (d->documentElement_ == static_cast<void*>(this)) d->documentElement_ = nullptr;
      if (d->docType_ == static_cast<void*>(this)) d->docType_ = nullptr;
    }
    p->Touch();
  } else if (flags_ & kOwned) {
    std::fputs("rudoz::xml: a node was deleted while an owning node list still holds it\n", stderr);
    std::abort();
  }
  detail::ReleaseRef(owner_);
  owner_ = nullptr;
  detail::PendChildren(this);
  if (!detail::tDraining) {
    detail::ArenaBatch batch;
    detail::tDraining = true;
    while (detail::tPending != nullptr) {
      TMyXMLNode* n = detail::tPending;
      detail::tPending = n->parent_;
      n->parent_ = nullptr;
      Impl::DisposeOne(n);
    }
    detail::tDraining = false;
  }
}

void TMyXMLNode::operator delete(TMyXMLNode* node, std::destroying_delete_t) noexcept {
  const bool arena = (node->flags_ & kArena) != 0;
  const std::size_t size = Impl::ArenaBytes(node);
  node->~TMyXMLNode();
  if (arena) {
    detail::ArenaFree(node, size);
  } else {
    ::operator delete(static_cast<void*>(node));
  }
}

}  // namespace rudoz::xml
