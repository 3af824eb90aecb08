// TMyXMLDocument: root rules, cached text, Clear, LoadXML and the factory operations.
#include <memory>
#include <string>

#include "platform/cp1252.h"
#include "xml/internal.h"

namespace rudoz::xml {

using detail::Impl;

// =============================================================================================
// TMyXMLDocument

TMyXMLDocument::TMyXMLDocument() : TMyXMLNode({}, ntDocument) {
  // The document creates the handle that its nodes will share. The handle points back at this
  // document.
  Impl::SetOwner(*this, new detail::DocHandle{this, 0});
  // Children are placed one level below their parent, as CloneDeep does with level_ + 1, so
  // top-level children sit at level 0.
  level_ = -1;
}

TMyXMLDocument::~TMyXMLDocument() {
  // Nodes that outlive the document still hold the handle. Clearing doc makes them see no owner
  // instead of a freed document.
  if (detail::DocHandle* h = Impl::Owner(*this)) h->doc = nullptr;
  documentElement_ = nullptr;
  docType_ = nullptr;
}

// KeepEntities lives in the document's own kRaw flag. KeepEntities() reads it back through
// RawValue().
void TMyXMLDocument::SetKeepEntities(bool value) noexcept {
  if (value) {
    Impl::Flags(*this) |= Impl::kRaw;
  } else {
    Impl::Flags(*this) &= static_cast<std::uint8_t>(~Impl::kRaw);
  }
}

bool TMyXMLDocument::CanHaveChild(const TMyXMLNode* node) const { return TMyXMLNode::CanHaveChild(node); }

// A document has no text of its own, so this always throws.
void TMyXMLDocument::SetText(std::string_view) {
  detail::ThrowXML(xeOperationNotSupported, "This operation can not be performed with a Node of type %s",
                   NodeTypeNames[ntDocument]);
}

// Returns null when there is no document element.
TMyXMLNodeList* TMyXMLDocument::GetAttributes() {
  return documentElement_ == nullptr ? nullptr : documentElement_->GetAttributes();
}

// The root rules are checked before any linking: at most one element, an element whose name
// matches an existing DOCTYPE, and at most one DOCTYPE. The cached pointers are set only after the
// base AppendChild returns, so a throw there leaves them unchanged.
TMyXMLNode* TMyXMLDocument::AppendChild(TMyXMLNode* node) {
  if (node == nullptr) throw std::invalid_argument("AppendChild: no node");
  if (node->Type() == ntElement) {
    if (documentElement_ != nullptr)
      detail::ThrowXML(xeMultipleRoots, "Only one top level element is allowed in an XML document.");
    if (docType_ != nullptr && docType_->Name() != node->Name())
      detail::ThrowXML(xeDocTypeMismatch,
                       "The name of the top-most element must match the name of the DOCTYPE declaration");
  } else if (node->Type() == ntDocType) {
    if (docType_ != nullptr) detail::ThrowXML(xeMultipleDocTypes, "Cannot have multiple DOCTYPE declarations");
  }
  TMyXMLNode::AppendChild(node);
  if (node->Type() == ntElement) documentElement_ = static_cast<TMyXMLElement*>(node);
  if (node->Type() == ntDocType) docType_ = static_cast<TMyXMLDocumentType*>(node);
  return node;
}

// The removed node is compared through void* because the two cached pointers have different types.
// The pointers are cleared only when a node was actually removed.
std::unique_ptr<TMyXMLNode> TMyXMLDocument::RemoveChild(TMyXMLNode* node) {
  std::unique_ptr<TMyXMLNode> out = TMyXMLNode::RemoveChild(node);
  if (out) {
    if (out.get() == static_cast<void*>(documentElement_)) documentElement_ = nullptr;
    if (out.get() == static_cast<void*>(docType_)) docType_ = nullptr;
  }
  return out;
}

// Only the single-element rule is checked before the base insert. The new element then becomes
// documentElement_.
TMyXMLNode* TMyXMLDocument::InsertChild(int position, TMyXMLNode* node) {
  if (node == nullptr) throw std::invalid_argument("InsertChild: no node");
  if (node->Type() == ntElement && documentElement_ != nullptr)
    detail::ThrowXML(xeMultipleRoots, "Only one top level element is allowed in an XML document.");
  TMyXMLNode::InsertChild(position, node);
  if (node->Type() == ntElement) documentElement_ = static_cast<TMyXMLElement*>(node);
  return node;
}

// The text is rebuilt only while modified_ is set, and the flag is then cleared. Both members are
// mutable, which allows this in a const method. Pretty printing selects xoIndent.
std::string TMyXMLDocument::GetXML() const {
  if (modified_) {
    std::string s;
    WriteXML(s, prettyPrint_ ? xoIndent : 0u);
    xml_.swap(s);
    modified_ = false;
  }
  return xml_;
}

// Trims the written text to the span from the first '<' to the last '>', then converts it from
// cp1252 to UTF-8. For example, "\n<a/>\n" becomes "<a/>". The result is empty when there is no
// markup.
std::string TMyXMLDocument::GetCanonicalXML(bool withComments) const {
  std::string s;
  WriteXML(s, xoCanonical | (withComments ? xoWithComments : 0u));
  const std::string n = NormalizeLineEnds(s);
  const std::size_t first = n.find('<');
  const std::size_t last = n.rfind('>');
  if (first == std::string::npos || last == std::string::npos || last < first) return std::string();
  return cp1252::ToUtf8(std::string_view(n).substr(first, last - first + 1));
}

// Copies every setting. When deep is set, each child is deep-cloned and appended through the
// document's own AppendChild, so the root rules run again. A shallow copy has no children.
TMyXMLNode* TMyXMLDocument::CloneNode(bool deep) const {
  auto d = std::make_unique<TMyXMLDocument>();
  d->preserveWhiteSpace_ = preserveWhiteSpace_;
  d->SetKeepEntities(KeepEntities());
  d->recycleNodes_ = recycleNodes_;
  d->sortAttributes_ = sortAttributes_;
  d->prettyPrint_ = prettyPrint_;
  if (deep) {
    for (const TMyXMLNode* c : ChildNodes()) {
      std::unique_ptr<TMyXMLNode> cc(Impl::CloneDeep(*c));
      d->AppendChild(std::move(cc));
    }
  }
  Impl::Register(*d);
  return d.release();
}

void TMyXMLDocument::ClearChildren() { Clear(); }

// Either path leaves the document with no children. The cached root and DOCTYPE pointers are reset
// in both cases.
void TMyXMLDocument::Clear() {
  if (recycleNodes_) {
    Impl::RecycleTree(*this, this);
  } else {
    Impl::Children(*this).Clear();
  }
  documentElement_ = nullptr;
  docType_ = nullptr;
}

// Each factory reuses a spare node of the kind from the cache when one is there, else builds a new
// one. Either way the node gets this document's handle as its owner. Spare nodes are stored
// emptied, so a reused attribute only needs its name set.
std::unique_ptr<TMyXMLAttribute> TMyXMLDocument::CreateAttribute(std::string_view name) {
  std::unique_ptr<TMyXMLAttribute> a(static_cast<TMyXMLAttribute*>(cache_.Take(ntAttribute)));
  if (a) {
    Impl::NameStr(*a).Assign(name);
  } else {
    a = std::make_unique<TMyXMLAttribute>(name);
  }
  Impl::SetOwner(*a, Impl::Owner(*this));
  return a;
}

std::unique_ptr<TMyXMLCDATASection> TMyXMLDocument::CreateCDATASection(std::string_view text) {
  std::unique_ptr<TMyXMLCDATASection> n(static_cast<TMyXMLCDATASection*>(cache_.Take(ntCData)));
  if (n) {
    Impl::Value(*n).Assign(text);
  } else {
    n = std::make_unique<TMyXMLCDATASection>(text);
  }
  Impl::SetOwner(*n, Impl::Owner(*this));
  return n;
}

std::unique_ptr<TMyXMLComment> TMyXMLDocument::CreateComment(std::string_view text) {
  std::unique_ptr<TMyXMLComment> n(static_cast<TMyXMLComment*>(cache_.Take(ntComment)));
  if (n) {
    Impl::Value(*n).Assign(text);
  } else {
    n = std::make_unique<TMyXMLComment>(text);
  }
  Impl::SetOwner(*n, Impl::Owner(*this));
  return n;
}

std::unique_ptr<TMyXMLDocumentType> TMyXMLDocument::CreateDocumentType(std::string_view name,
                                                                       std::string_view content) {
  std::unique_ptr<TMyXMLDocumentType> n(static_cast<TMyXMLDocumentType*>(cache_.Take(ntDocType)));
  if (n) {
    Impl::NameStr(*n).Assign(name);
  } else {
    n = std::make_unique<TMyXMLDocumentType>(name);
  }
  n->SetText(content);  // does nothing: a document type keeps no content
  Impl::SetOwner(*n, Impl::Owner(*this));
  return n;
}

std::unique_ptr<TMyXMLElement> TMyXMLDocument::CreateElement(std::string_view name) {
  std::unique_ptr<TMyXMLElement> n(static_cast<TMyXMLElement*>(cache_.Take(ntElement)));
  if (n) {
    Impl::NameStr(*n).Assign(name);
  } else {
    n = std::make_unique<TMyXMLElement>(name);
  }
  Impl::SetOwner(*n, Impl::Owner(*this));
  return n;
}

std::unique_ptr<TMyXMLProcessingInstruction> TMyXMLDocument::CreateProcessingInstruction(std::string_view target,
                                                                                         std::string_view data) {
  std::unique_ptr<TMyXMLProcessingInstruction> n(
      static_cast<TMyXMLProcessingInstruction*>(cache_.Take(ntProcessingInstruction)));
  if (n) {
    Impl::NameStr(*n).Assign(target);
    Impl::Value(*n).Assign(data);
  } else {
    n = std::make_unique<TMyXMLProcessingInstruction>(target, data);
  }
  Impl::SetOwner(*n, Impl::Owner(*this));
  return n;
}

std::unique_ptr<TMyXMLText> TMyXMLDocument::CreateTextNode(std::string_view text) {
  std::unique_ptr<TMyXMLText> n(static_cast<TMyXMLText*>(cache_.Take(ntText)));
  if (n) {
    Impl::Value(*n).Assign(text);
  } else {
    n = std::make_unique<TMyXMLText>(text);
  }
  Impl::SetOwner(*n, Impl::Owner(*this));
  return n;
}

// Clear runs first, so a failed or empty load leaves an empty document. Any exception is turned
// into false, and the details are in ParseError().
bool TMyXMLDocument::LoadXML(std::string_view text) {
  Clear();
  modified_ = true;
  if (text.empty()) return false;
  try {
    ParseXML(text);
    return true;
  } catch (...) {
    modified_ = false;
    return false;
  }
}

// =============================================================================================

}  // namespace rudoz::xml
