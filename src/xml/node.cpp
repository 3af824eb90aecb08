// TMyXMLNode: tree operations and the base behaviour of the virtual operations.
#include <memory>
#include <stdexcept>
#include <string>

#include "xml/internal.h"

namespace rudoz::xml {
namespace detail {

// Only the first "%s" is replaced, and arg goes in verbatim, so a "%s" inside arg is not expanded;
// a pattern with no "%s" comes back unchanged.
std::string FormatMessage(std::string_view pattern, std::string_view arg) {
  std::string s(pattern);
  const std::size_t i = s.find("%s");
  if (i != std::string::npos) s.replace(i, 2, arg);
  return s;
}

void ThrowXML(int code, std::string_view pattern, std::string_view arg) {
  throw EMyXMLException(code, FormatMessage(pattern, arg));
}

// The early return is sound because a subtree always shares its root's owner document. The walk
// follows document order through NextInSubtree without allocating. Materialized attribute nodes
// get the owner too, but a compact attribute block holds no nodes yet and is skipped. SetOwner
// takes the new reference before it releases the old one.
void Impl::SetOwnerDeep(TMyXMLNode& root, DocHandle* h) {
  if (root.owner_ == h) return;  // a subtree always shares its root's owner document
  for (const TMyXMLNode* c = &root; c != nullptr; c = NextInSubtree(c, &root)) {
    auto* n = const_cast<TMyXMLNode*>(c);
    SetOwner(*n, h);
    if (n->type_ == ntElement) {
      const TMyXMLNodeList& attrs = static_cast<TMyXMLElement*>(n)->attrs_;
      if (!IsCompact(attrs))
        for (TMyXMLNode* a : attrs) SetOwner(*a, h);
    }
  }
}

void Impl::Register(TMyXMLNode& n) { OrphanRegistry().Register(&n); }
void Impl::Unregister(TMyXMLNode& n) noexcept { OrphanRegistry().Unregister(&n); }

// The upward walk goes through LiveParent, so it stops at a detached ancestor and never follows a
// stale parent_. An attached node returns true, and the caller must remove it from its old parent.
// A node held by some other owning list, flagged kOwned but not kAttached, is refused.
bool Impl::CheckAdoptable(const TMyXMLNode& parent, const TMyXMLNode& node) {
  for (const TMyXMLNode* a = &parent; a != nullptr; a = LiveParent(*a))
    if (a == &node) throw std::invalid_argument("A node can not be inserted below itself");
  if (node.flags_ & kAttached) return true;
  if (node.flags_ & kOwned) throw std::logic_error("the node already belongs to an owning node list");
  return false;
}

}  // namespace detail

using detail::Impl;

// Indexed by type_ through TypeName, so type_ must stay below 13.
const std::string_view NodeTypeNames[13] = {"INVALID", "ELEMENT",          "ATTRIBUTE", "TEXT",
                                            "CDATA",   "ENTITY REFERENCE", "ENTITY",    "PROCESSING INSTRUCTION",
                                            "COMMENT", "DOCUMENT",         "DOCTYPE",   "DOCUMENT FRAGMENT",
                                            "NOTATION"};

TMyXMLNode::TMyXMLNode(std::string_view name) : TMyXMLNode(name, ntInvalid) {}

TMyXMLNode::TMyXMLNode(std::string_view name, NodeType type) : type_(static_cast<std::uint8_t>(type)) {
  name_.Assign(name);
}

void TMyXMLNode::Touch() const noexcept {
  if (owner_ != nullptr && owner_->doc != nullptr) owner_->doc->modified_ = true;
}

void TMyXMLNode::WriteXML(std::string&, TMyXMLWriteOptions) const {}

void TMyXMLNode::WriteText(std::string& stream) const { Impl::WriteTextOf(*this, stream); }

// Only elements and documents accept children, so AppendChild or InsertChild on any other kind
// throws xeNodeTypeNotSupported. A document also accepts processing instructions and doctypes.
bool TMyXMLNode::CanHaveChild(const TMyXMLNode* node) const {
  if (node == nullptr) return false;
  const std::uint8_t t = node->type_;
  if (type_ == ntElement) return t == ntElement || t == ntText || t == ntCData || t == ntComment;
  if (type_ == ntDocument)
    return t == ntElement || t == ntText || t == ntCData || t == ntProcessingInstruction || t == ntComment ||
           t == ntDocType;
  return false;
}

std::string TMyXMLNode::GetText() const {
  std::string s;
  WriteText(s);
  return s;
}

void TMyXMLNode::SetText(std::string_view) { Touch(); }

// Only the kinds in HasValueKind report a value, which is their GetText; every other kind answers
// nullopt.
std::optional<std::string> TMyXMLNode::GetNodeValue() const {
  if (detail::HasValueKind(type_)) return GetText();
  return std::nullopt;
}

// A nullopt value sets empty text.
void TMyXMLNode::SetNodeValue(const std::optional<std::string>& value) {
  if (!detail::HasValueKind(type_))
    detail::ThrowXML(xeOperationNotSupported, "This operation can not be performed with a Node of type %s", TypeName());
  SetText(value.value_or(std::string()));
}

TMyXMLNodeList* TMyXMLNode::GetAttributes() { return nullptr; }

// Every check, and Reserve, runs before the node leaves its old parent, so a throw leaves both
// trees unchanged. A node that is already a child of this is removed and then appended, which
// moves it to the end.
TMyXMLNode* TMyXMLNode::AppendChild(TMyXMLNode* node) {
  if (node == nullptr) throw std::invalid_argument("AppendChild: no node");
  if (!CanHaveChild(node)) detail::ThrowXML(xeNodeTypeNotSupported, "NodeType=%s not supported", node->TypeName());
  const bool move = Impl::CheckAdoptable(*this, *node);
  Impl::Reserve(children_, static_cast<std::uint32_t>(children_.Count()) + 1);
  // release() keeps the returned unique_ptr from deleting the node, which is linked in below.
  if (move) node->parent_->RemoveChild(node).release();
  Impl::SetOwnerDeep(*node, owner_);
  node->parent_ = this;
  node->level_ = level_ + 1;
  children_.Add(node);
  node->flags_ |= kAttached;
  Touch();
  return node;
}

// idx is taken before the removal. Passing the same node as both arguments returns nullptr and
// changes nothing, and a null newChild only removes. For a document, wasRoot and wasDocType let
// the catch restore documentElement_ and docType_ if the insert fails.
std::unique_ptr<TMyXMLNode> TMyXMLNode::ReplaceChild(TMyXMLNode* newChild, TMyXMLNode* oldChild) {
  const int idx = children_.IndexOf(oldChild);
  if (idx < 0)
    detail::ThrowXML(xeCannotReplace, "Can't replace node %s",
                     oldChild == nullptr ? std::string_view{} : oldChild->Name());
  if (newChild == oldChild) return nullptr;
  bool wasRoot = false, wasDocType = false;
  if (type_ == ntDocument) {
    auto* d = static_cast<TMyXMLDocument*>(this);
    wasRoot = d->documentElement_ == static_cast<void*>(oldChild);
    wasDocType = d->docType_ == static_cast<void*>(oldChild);
  }
  std::unique_ptr<TMyXMLNode> removed = RemoveChild(oldChild);
  if (newChild != nullptr) {
    try {
      InsertChild(idx, newChild);
    } catch (...) {
      // Put the old child back where it was (the list has room: it just lost it).
      TMyXMLNode* o = removed.release();
      children_.Insert(idx, o);
      o->flags_ |= kAttached;
      if (wasRoot) static_cast<TMyXMLDocument*>(this)->documentElement_ = static_cast<TMyXMLElement*>(o);
      if (wasDocType) static_cast<TMyXMLDocument*>(this)->docType_ = static_cast<TMyXMLDocumentType*>(o);
      throw;
    }
  }
  return removed;
}

// A node that is not a child, null included, gives nullptr; otherwise Extract hands it to the
// caller.
std::unique_ptr<TMyXMLNode> TMyXMLNode::RemoveChild(TMyXMLNode* node) {
  if (children_.IndexOf(node) < 0) return nullptr;
  std::unique_ptr<TMyXMLNode> out = children_.Extract(node);
  Touch();
  return out;
}

// Sorted child lists refuse positional inserts. Valid positions run from 0 to Count, where Count
// appends. The range check comes after CheckAdoptable but before any change.
TMyXMLNode* TMyXMLNode::InsertChild(int position, TMyXMLNode* node) {
  if (node == nullptr) throw std::invalid_argument("InsertChild: no node");
  if (!CanHaveChild(node)) detail::ThrowXML(xeNodeTypeNotSupported, "NodeType=%s not supported", node->TypeName());
  if (children_.Sorted()) detail::ThrowXML(xeSortedList, "Operation not allowed on sorted list");
  const bool move = Impl::CheckAdoptable(*this, *node);
  if (position < 0 || position > children_.Count())
    throw std::out_of_range(detail::FormatMessage("List index out of bounds (%s)", std::to_string(position)));
  int target = position;
  // Removing a node that already sits earlier in this list shifts the later items left by one.
  // With [A,B,C], moving A to position 2 gives target 1: the removal leaves [B,C], and the insert
  // yields [B,A,C], so A still lands before C.
  if (move && node->parent_ == this && children_.IndexOf(node) < position) --target;
  Impl::Reserve(children_, static_cast<std::uint32_t>(children_.Count()) + 1);
  if (move) node->parent_->RemoveChild(node).release();
  Impl::SetOwnerDeep(*node, owner_);
  node->parent_ = this;
  node->level_ = level_ + 1;
  children_.Insert(target, node);
  node->flags_ |= kAttached;
  Touch();
  return node;
}

// A null refChild appends. A refChild that is not a child gives IndexOf -1, and InsertChild then
// throws out_of_range.
TMyXMLNode* TMyXMLNode::InsertBefore(TMyXMLNode* newChild, TMyXMLNode* refChild) {
  if (refChild == nullptr) return AppendChild(newChild);
  return InsertChild(children_.IndexOf(refChild), newChild);
}

std::string TMyXMLNode::GetXML() const {
  std::string s;
  WriteXML(s, 0);
  return s;
}

std::string TMyXMLNode::GetCanonicalXML(bool withComments) const {
  std::string s;
  WriteXML(s, xoCanonical | (withComments ? xoWithComments : 0u));
  return s;
}

std::string TMyXMLNode::GetInnerXML() const {
  std::string s;
  WriteXML(s, xoContentOnly);
  return s;
}

// HeldNode deletes the clone if Register throws; on success the orphan registry owns it.
TMyXMLNode* TMyXMLNode::CloneNode(bool deep) const {
  detail::HeldNode<TMyXMLNode> c(deep ? Impl::CloneDeep(*this) : Impl::CloneShallow(*this));
  Impl::Register(*c);
  return c.release();
}

void TMyXMLNode::ClearChildren() { children_.Clear(); }

// A detached node answers nullptr instead of following a stale parent_. IndexOf keeps a position
// hint, so walking siblings in order stays cheap.
TMyXMLNode* TMyXMLNode::NextSibling() const noexcept {
  if (!(flags_ & kAttached)) return nullptr;
  const int i = parent_->children_.IndexOf(this);
  return parent_->children_.Item(i + 1);
}

}  // namespace rudoz::xml
