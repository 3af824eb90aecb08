// TMyXMLElement.
#include <memory>
#include <stdexcept>
#include <string>

#include "xml/internal.h"

namespace rudoz::xml {

using detail::Impl;

// =============================================================================================
// TMyXMLElement

TMyXMLElement::TMyXMLElement(std::string_view name) : TMyXMLNode(name, ntElement) {}

// Defined out of line here rather than in the header.
TMyXMLElement::~TMyXMLElement() = default;

// Replaces all children with one text node and leaves the attributes alone. An owned element takes
// that node from its document's factory, which can reuse a cached spare.
void TMyXMLElement::SetText(std::string_view text) {
  Impl::Children(*this).Clear();  // the children go, the attributes stay
  std::unique_ptr<TMyXMLText> t;
  if (TMyXMLDocument* d = OwnerDocument()) {
    t = d->CreateTextNode(text);
  } else {
    t = std::make_unique<TMyXMLText>(text);
  }
  AppendChild(std::move(t));
  Touch();
}

// Materializes first, so callers always get attribute nodes rather than the compact block.
TMyXMLNodeList* TMyXMLElement::GetAttributes() {
  Impl::Materialize(*this);
  return &attrs_;
}

TMyXMLAttribute* TMyXMLElement::GetAttributeNode(std::string_view name) {
  Impl::Materialize(*this);
  TMyXMLNode* n = attrs_.Find(name);
  return (n != nullptr && n->Type() == ntAttribute) ? static_cast<TMyXMLAttribute*>(n) : nullptr;
}

// A failed Add means the list already holds a node of that name that is not an attribute. In that
// case the unique_ptr frees the new node as the exception leaves. The list owns the node only
// after Add succeeds.
TMyXMLAttribute* TMyXMLElement::GetOrCreateAttributeNode(std::string_view name) {
  if (TMyXMLAttribute* a = GetAttributeNode(name)) return a;
  std::unique_ptr<TMyXMLAttribute> a;
  if (TMyXMLDocument* d = OwnerDocument()) {
    a = d->CreateAttribute(name);
  } else {
    a = std::make_unique<TMyXMLAttribute>(name);
  }
  if (attrs_.Add(a.get()) < 0) throw std::logic_error("the attribute list holds another node of that name");
  Touch();
  return a.release();
}

// Reads without materializing. On the compact path a raw block value is decoded here, matching
// TMyXMLAttribute::GetText.
std::string TMyXMLElement::GetAttribute(std::string_view name) const {
  if (const detail::AttrBlock* a = Impl::Compact(attrs_)) {
    const int i = Impl::FindCompact(a, attrs_.Sorted(), name);
    if (i < 0) return std::string();
    const std::string_view v = a->Value(static_cast<std::uint32_t>(i));
    return (a->flags & detail::kAttrRaw) ? UnescapeXMLText(v) : std::string(v);
  }
  const TMyXMLNode* n = attrs_.Find(name);
  return n == nullptr ? std::string() : n->GetText();
}

// Stores the value as plain text, clearing kRaw, so GetAttribute returns it exactly as given.
void TMyXMLElement::SetAttribute(std::string_view name, std::string_view value) {
  TMyXMLAttribute* a = GetOrCreateAttributeNode(name);
  Impl::Value(*a).Assign(value);
  Impl::Flags(*a) &= static_cast<std::uint8_t>(~Impl::kRaw);
}

// Works on either form of the list without materializing it.
bool TMyXMLElement::HasAttribute(std::string_view name) const noexcept {
  if (const detail::AttrBlock* a = Impl::Compact(attrs_)) return Impl::FindCompact(a, attrs_.Sorted(), name) >= 0;
  return attrs_.Find(name) != nullptr;
}

int TMyXMLElement::AttributeCount() const noexcept { return attrs_.Count(); }

TMyXMLNode* TMyXMLElement::CloneNode(bool deep) const { return TMyXMLNode::CloneNode(deep); }

// Unlike SetText, this also removes every attribute.
void TMyXMLElement::ClearChildren() {
  Impl::Children(*this).Clear();
  attrs_.Clear();
}

}  // namespace rudoz::xml
