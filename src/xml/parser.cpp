#include "xml/parser.h"

#include <cstdlib>
#include <cstring>

#include "xml/internal.h"

namespace rudoz::xml {

using detail::Impl;

namespace {

struct StopTables {
  bool elementName[256]{};    // end, LF, CR, blank, '/', '>'
  bool attributeName[256]{};  // end, blank, '/', '<', '=', '>'
  bool piTarget[256]{};       // end, LF, CR, blank, '>', '?'
  bool word[256]{};           // end, LF, CR, blank
  bool docTypeName[256]{};    // end, LF, CR, blank, '>'
  StopTables() {
    for (unsigned char c : {'\0', '\n', '\r', ' ', '/', '>'}) elementName[c] = true;
    for (unsigned char c : {'\0', ' ', '/', '<', '=', '>'}) attributeName[c] = true;
    for (unsigned char c : {'\0', '\n', '\r', ' ', '>', '?'}) piTarget[c] = true;
    for (unsigned char c : {'\0', '\n', '\r', ' '}) word[c] = true;
    for (unsigned char c : {'\0', '\n', '\r', ' ', '>'}) docTypeName[c] = true;
  }
};
const StopTables kStops;

constexpr std::string_view kMsg7 = "A string was expected, but no closing quote character was found";
constexpr std::string_view kMsg8 = "A string was expected, but no opening quote character was found";
constexpr std::string_view kMsg9 = "An attribute declaration was expected, but no '=' character was found";
constexpr std::string_view kMsg10 = "Incorrect syntax was used in a comment";
constexpr std::string_view kMsg11 = "Incorrect syntax was used in a closing tag. Expecting '>'";
constexpr std::string_view kMsg12 = "Incorrect syntax was used in a element declaration. Expecting '>' or '/'";
constexpr std::string_view kMsg13 =
    "Incorrect syntax was used in a element declaration. Expecting name of the element";
constexpr std::string_view kMsg15 = "Incorrect syntax was used in a processing instruction. Expecting '%s'";
constexpr std::string_view kMsg19 = "Incorrect syntax was used in a CDATA section. Expecting '%s'";
constexpr std::string_view kMsg20 = "Incorrect syntax was used in a DOCTYPE element. Expecting root element name.";

[[noreturn]] void ThrowTagMismatch(std::string_view endName, std::string_view startName) {
  std::string m = "End tag '";
  m.append(endName);
  m += "' does not match the start tag '";
  m.append(startName);
  m += "'";
  throw EMyXMLException(xeTagMismatch, m);
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) - 1u < 32u; }

}  // namespace

// =============================================================================================
// The parser's node constructors

TMyXMLNode::TMyXMLNode(detail::ParsedTag, NodeType type, std::uint32_t* name, detail::DocHandle* owner,
                       TMyXMLNode* parent, std::int32_t level, std::uint8_t flags) noexcept
    : name_(name), owner_(owner), parent_(parent), level_(level), type_(static_cast<std::uint8_t>(type)), flags_(flags) {
  detail::AddRef(owner);
}

TMyXMLText::TMyXMLText(detail::ParsedTag tag, std::uint32_t* value, detail::DocHandle* owner, TMyXMLNode* parent,
                       std::int32_t level, std::uint8_t flags) noexcept
    : TMyXMLCharacterNode(tag, ntText, const_cast<std::uint32_t*>(detail::kTextName), value, owner, parent, level,
                          flags) {}

TMyXMLElement::TMyXMLElement(detail::ParsedTag tag, std::uint32_t* name, detail::DocHandle* owner, TMyXMLNode* parent,
                             std::int32_t level, std::uint8_t flags) noexcept
    : TMyXMLNode(tag, ntElement, name, owner, parent, level, flags), attrs_(true, false) {}

// =============================================================================================
// TMyXMLParser

TMyXMLParser::TMyXMLParser(TMyXMLDocument* document, std::string_view text, bool preserveWhiteSpace,
                           bool keepEntities)
    : TMyXMLReaderCustom(text),
      doc_(document),
      preserve_(preserveWhiteSpace),
      keep_(keepEntities),
      sortAttributes_(document != nullptr && document->sortAttributes_) {}

void TMyXMLParser::Parse() {
  if (doc_ == nullptr) detail::ThrowXML(xeNoDocument, "XML document must be created");
  arena_ = &detail::CurrentArena();
  detail::ArenaTrim(*arena_);
  try {
    while (p_ < end_) {
      if (stack_.empty()) {
        DocumentItem();
      } else {
        ContentItem();
      }
    }
    if (doc_->documentElement_ == nullptr)
      detail::ThrowXML(xeNoRootElement, "XML document must have a top level element");
    if (!stack_.empty()) {
      std::string names;
      for (const Frame& f : stack_) {
        if (!names.empty()) names += ", ";
        names.append(f.element->Name());
      }
      detail::ThrowXML(xeUnclosedTags, "The following tags were not closed: %s", names);
    }
  } catch (...) {
    Flush();
    throw;
  }
}

void TMyXMLParser::DocumentItem() {
  if (*p_ != '<') {
    if (!preserve_ && SkipBlankRun()) return;
    return TextItem(doc_);
  }
  const char c = p_ + 1 < end_ ? p_[1] : '\0';
  if (c == '?') {
    p_ += 2;
    ProcessingInstructionItem();
  } else if (c == '!') {
    p_ += 2;
    MarkupItem(doc_);
  } else {
    ++p_;
    ElementItem(doc_);
  }
}

void TMyXMLParser::ContentItem() {
  TMyXMLElement* top = stack_.back().element;
  if (*p_ != '<') {
    if (!preserve_ && SkipBlankRun()) return;
    return TextItem(top);
  }
  const char c = p_ + 1 < end_ ? p_[1] : '\0';
  if (c == '/') {
    p_ += 2;
    EndTag();
  } else if (c == '!') {
    p_ += 2;
    MarkupItem(top);
  } else {
    ++p_;
    ElementItem(top);
  }
}

// ----- nodes

template <class T>
auto TMyXMLParser::Blank(NodeType kind) {
  detail::HeldNode<T> n;
  if (Impl::CacheHas(doc_->cache_, kind)) {
    n.reset(static_cast<T*>(doc_->cache_.Take(kind)));
  } else if constexpr (detail::kArenaEnabled) {
    void* mem = detail::ArenaAlloc(*arena_, sizeof(T), 8);
    n.reset(new (mem) T(std::string_view{}));
    n->flags_ |= TMyXMLNode::kArena;
  } else {
    n.reset(new T(std::string_view{}));
  }
  Impl::SetOwner(*n, doc_->owner_);
  return n;
}

inline bool TMyXMLParser::SkipBlankRun() noexcept {
  const char* q = p_;
  const char* const e = end_;
  while (q < e && static_cast<unsigned char>(*q) - 1u < 32u) ++q;
  if (q < e && *q != '<') return false;
  p_ = q;  // blanks up to '<' or the end: a text that trims to nothing
  return true;
}

inline void TMyXMLParser::MakeRoom(TMyXMLNode* parent) {
  if (parent == doc_) {
    Impl::Reserve(doc_->children_, static_cast<std::uint32_t>(doc_->children_.Count()) + 1);
  } else if (kids_.size() == kids_.capacity()) {
    kids_.reserve(kids_.size() * 2 + 64);
  }
}

inline void TMyXMLParser::Link(TMyXMLNode* node, TMyXMLNode* parent) noexcept {
  if (parent == doc_) {
    Impl::PushUnchecked(doc_->children_, node);
    doc_->modified_ = true;
  } else {
    kids_.push_back(node);  // room made by MakeRoom
  }
}

inline std::uint8_t TMyXMLParser::NewFlags(bool raw) const noexcept {
  return static_cast<std::uint8_t>(TMyXMLNode::kOwned | TMyXMLNode::kAttached |
                                   (detail::kArenaEnabled ? TMyXMLNode::kArena : 0) | (raw ? TMyXMLNode::kRaw : 0));
}

template <class T>
void* TMyXMLParser::NodeMemory() {
  if constexpr (detail::kArenaEnabled) {
    return detail::ArenaAlloc(*arena_, sizeof(T), 8);
  } else {
    return ::operator new(sizeof(T));
  }
}

template <class Held>
void TMyXMLParser::Attach(Held node, TMyXMLNode* parent) {
  if (parent == doc_) {
    Impl::Reserve(doc_->children_, static_cast<std::uint32_t>(doc_->children_.Count()) + 1);
    TMyXMLNode* n = node.release();
    n->parent_ = doc_;
    n->level_ = 0;
    doc_->children_.Add(n);
    n->flags_ |= TMyXMLNode::kAttached;
    doc_->modified_ = true;
  } else {
    node->parent_ = parent;
    node->level_ = parent->level_ + 1;
    kids_.push_back(node.get());
    node.release()->flags_ |= TMyXMLNode::kOwned | TMyXMLNode::kAttached;
  }
}

void TMyXMLParser::BuildChildren(const Frame& f) {
  const std::size_t n = kids_.size() - f.firstKid;
  if (n == 0) return;
  const std::size_t bytes = detail::ListBlock::Bytes(static_cast<std::uint32_t>(n));
  detail::ListBlock* b;
  if (detail::kArenaEnabled && bytes <= detail::kMaxArenaObject) {
    b = static_cast<detail::ListBlock*>(detail::ArenaAlloc(*arena_, bytes, 8));
    b->heap = 0;
  } else {
    if (n > 0x3FFFFFFFu) throw std::length_error("node list too long");
    b = static_cast<detail::ListBlock*>(std::malloc(bytes));
    if (b == nullptr) throw std::bad_alloc();
    b->heap = 1;
  }
  b->count = b->cap = static_cast<std::uint32_t>(n);
  b->hint = 0;
  std::memcpy(b->Items(), kids_.data() + f.firstKid, n * sizeof(TMyXMLNode*));
  Impl::AdoptListBlock(f.element->children_, b);
  kids_.resize(f.firstKid);
}

void TMyXMLParser::BuildAttributes(TMyXMLElement* element) {
  const std::size_t n = attrs_.size();
  if (n == 0) return;
  std::size_t size = sizeof(detail::AttrBlock) + 4 * n;
  for (const PendingAttr& a : attrs_) size += (8 + a.name.size() + a.len + 3) & ~std::size_t{3};
  if (size > detail::kStrLenMask) throw std::length_error("XML start tag longer than 1 GiB");
  detail::AttrBlock* b;
  std::uint32_t flags = keep_ ? detail::kAttrRaw : 0;
  if (detail::kArenaEnabled && size <= detail::kMaxArenaObject) {
    b = static_cast<detail::AttrBlock*>(detail::ArenaAlloc(*arena_, size, 8));
  } else {
    b = static_cast<detail::AttrBlock*>(std::malloc(size));
    if (b == nullptr) throw std::bad_alloc();
    flags |= detail::kAttrHeap;
  }
  b->count = static_cast<std::uint32_t>(n);
  b->flags = flags;
  b->size = static_cast<std::uint32_t>(size);
  b->pad = 0;
  std::uint32_t off = static_cast<std::uint32_t>(sizeof(detail::AttrBlock) + 4 * n);
  char* base = reinterpret_cast<char*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    const PendingAttr& a = attrs_[i];
    b->Offsets()[i] = off;
    const auto nl = static_cast<std::uint32_t>(a.name.size());
    std::memcpy(base + off, &nl, 4);
    std::memcpy(base + off + 4, &a.len, 4);
    std::memcpy(base + off + 8, a.name.data(), nl);
    const std::string_view v = PendingValue(a);
    if (!v.empty()) std::memcpy(base + off + 8 + nl, v.data(), v.size());
    off += (8 + nl + a.len + 3) & ~std::uint32_t{3};
  }
  Impl::AdoptAttrBlock(element->attrs_, b, false);
}

void TMyXMLParser::EndElement() {
  const Frame f = stack_.back();
  BuildChildren(f);
  stack_.pop_back();
  if (sortAttributes_) {
    if (detail::AttrBlock* a = Impl::Compact(f.element->attrs_)) {
      if (!f.element->attrs_.Sorted() && a->count > 1) Impl::SortAttrBlock(a);
    }
    Impl::SetSortedBit(f.element->attrs_, true);
  }
}

void TMyXMLParser::Flush() noexcept {
  if (pendingElement_ != nullptr) {
    try {
      BuildAttributes(pendingElement_);
    } catch (...) {
    }
    pendingElement_ = nullptr;
  }
  while (!stack_.empty()) {
    const Frame f = stack_.back();
    try {
      BuildChildren(f);
    } catch (...) {
      for (std::size_t i = f.firstKid; i < kids_.size(); ++i) {
        Impl::Flags(*kids_[i]) &= static_cast<std::uint8_t>(~(Impl::kOwned | Impl::kAttached));
        Impl::DeleteNode(kids_[i]);
      }
      kids_.resize(f.firstKid);
    }
    stack_.pop_back();
  }
}

// ----- items

void TMyXMLParser::ElementItem(TMyXMLNode* parent) {
  const std::string_view name = ReadUntil(kStops.elementName);
  if (name.empty()) detail::ThrowXML(xeNoElementName, kMsg13);
  if (parent == doc_) {
    if (doc_->documentElement_ != nullptr)
      detail::ThrowXML(xeMultipleRoots, "Only one top level element is allowed in an XML document.");
    if (doc_->docType_ != nullptr && doc_->docType_->Name() != name)
      detail::ThrowXML(xeDocTypeMismatch,
                       "The name of the top-most element must match the name of the DOCTYPE declaration");
  }
  TMyXMLElement* el;
  if (Impl::CacheHas(doc_->cache_, ntElement)) {
    auto held = Blank<TMyXMLElement>(ntElement);
    el = held.get();
    el->name_.Adopt(detail::MakeArenaStrBlock(*arena_, name));
    Attach(std::move(held), parent);
    Impl::SetSortedBit(el->attrs_, false);
  } else {
    MakeRoom(parent);
    detail::HeldStr nameBlock(detail::MakeArenaStrBlock(*arena_, name));
    void* mem = NodeMemory<TMyXMLElement>();
    el = new (mem) TMyXMLElement(detail::ParsedTag{}, nameBlock.release(), doc_->owner_, parent, parent->level_ + 1,
                                 NewFlags(false));
    Link(el, parent);
  }
  if (parent == doc_) doc_->documentElement_ = el;
  stack_.push_back(Frame{el, kids_.size()});
  SkipBlanks();
  if (!(p_ < end_ && (*p_ == '/' || *p_ == '>'))) {
    pendingElement_ = el;
    ReadAttributes();
    BuildAttributes(el);
    pendingElement_ = nullptr;
  }
  const char c = Current();
  if (c == '/') {
    Next();
    if (Current() != '>') detail::ThrowXML(xeBadClosingTag, kMsg11);
    Next();
    EndElement();
  } else if (c == '>') {
    Next();
  } else {
    detail::ThrowXML(xeBadElement, kMsg12);
  }
}

void TMyXMLParser::ReadAttributes() {
  attrs_.clear();
  attrIndex_.clear();
  vbuf_.clear();
  while (!(p_ < end_ && (*p_ == '>' || *p_ == '/'))) {
    const std::string_view name = ReadUntil(kStops.attributeName);
    SkipBlanks();
    if (Current() != '=' || name.empty()) detail::ThrowXML(xeNoEquals, kMsg9);
    Next();
    SkipBlanks();
    const char quote = Current();
    if (quote != '"' && quote != '\'') detail::ThrowXML(xeNoOpeningQuote, kMsg8);
    Next();
    const char* vs = p_;
    bool amp = false;
    const char* ve = detail::ScanFor(p_, end_, quote, amp);
    if (ve == end_) {
      p_ = end_;
      detail::ThrowXML(xeNoClosingQuote, kMsg7);
    }
    const std::string_view raw(vs, static_cast<std::size_t>(ve - vs));
    p_ = ve + 1;
    SkipBlanks();
    if (raw.size() > detail::kStrLenMask) throw std::length_error("XML attribute value longer than 1 GiB");
    PendingAttr a{name, raw.data(), 0, static_cast<std::uint32_t>(raw.size())};
    if (!keep_ && amp) {
      const std::size_t at = vbuf_.size();
      vbuf_.resize(at + raw.size());
      const std::size_t n = detail::DecodeTo(vbuf_.data() + at, raw, work_);
      vbuf_.resize(at + n);
      a.src = nullptr;
      a.off = static_cast<std::uint32_t>(at);
      a.len = static_cast<std::uint32_t>(n);
    }
    // SetAttribute: a repeated name keeps its place and takes the last value.
    std::uint32_t found = UINT32_MAX;
    if (attrs_.size() <= 16) {
      for (std::uint32_t i = 0; i < attrs_.size(); ++i) {
        const std::string_view o = attrs_[i].name;
        if (detail::NameEqual(o, name)) {
          found = i;
          break;
        }
      }
      if (found == UINT32_MAX && attrs_.size() == 16)
        for (std::uint32_t i = 0; i < attrs_.size(); ++i) attrIndex_.emplace(attrs_[i].name, i);
    } else {
      auto it = attrIndex_.find(name);
      if (it != attrIndex_.end()) found = it->second;
    }
    if (found != UINT32_MAX) {
      attrs_[found] = a;
    } else {
      if (attrs_.size() >= 16) attrIndex_.emplace(name, static_cast<std::uint32_t>(attrs_.size()));
      attrs_.push_back(a);
    }
  }
}

void TMyXMLParser::EndTag() {
  TMyXMLElement* top = stack_.back().element;
  const std::string_view open = top->Name();
  if (static_cast<std::size_t>(end_ - p_) > open.size() && p_[open.size()] == '>' &&
      detail::NameEqual(std::string_view(p_, open.size()), open)) {
    // the end tag's name (everything up to '>') is the open element's name
    p_ += open.size() + 1;
    EndElement();
    return;
  }
  const std::string_view name = ReadUntilChar('>');
  if (!detail::NameEqual(name, top->Name())) ThrowTagMismatch(name, top->Name());
  if (Current() != '>') detail::ThrowXML(xeBadClosingTag, kMsg11);
  Next();
  EndElement();
}

void TMyXMLParser::TextItem(TMyXMLNode* parent) {
  const char* s = p_;
  bool amp = false;
  p_ = detail::ScanFor(p_, end_, '<', amp);
  const char* t = p_;
  if (!preserve_) {
    while (s < t && IsBlank(*s)) ++s;
    while (t > s && IsBlank(t[-1])) --t;
  }
  if (s == t) return;
  const std::string_view raw(s, static_cast<std::size_t>(t - s));
  detail::HeldStr block;
  if (!keep_ && amp) {
    block.reset(detail::AllocStrBlock(*arena_, raw.size()));
    const std::size_t n = detail::DecodeTo(reinterpret_cast<char*>(block.get() + 1), raw, work_);
    if (n == 0) {
      block.reset();
    } else {
      detail::SetStrBlockLength(block.get(), n);
    }
  } else {
    block.reset(detail::MakeArenaStrBlock(*arena_, raw));
  }
  if (Impl::CacheHas(doc_->cache_, ntText)) {
    auto node = Blank<TMyXMLText>(ntText);
    node->value_.Adopt(block.release());
    if (keep_) node->flags_ |= TMyXMLNode::kRaw;
    Attach(std::move(node), parent);
    return;
  }
  MakeRoom(parent);
  void* mem = NodeMemory<TMyXMLText>();
  auto* node =
      new (mem) TMyXMLText(detail::ParsedTag{}, block.release(), doc_->owner_, parent, parent->level_ + 1, NewFlags(keep_));
  Link(node, parent);
}

void TMyXMLParser::MarkupItem(TMyXMLNode* parent) {
  const char c = Current();
  if (c == '-') {
    if (!(p_ + 1 < end_ && p_[1] == '-')) {
      Next();
      detail::ThrowXML(xeBadComment, kMsg10);
    }
    p_ += 2;
    const std::string_view text = ReadUntilText("-->");
    if (AtEnd()) detail::ThrowXML(xeBadComment, kMsg10);
    p_ += 3;
    auto n = Blank<TMyXMLComment>(ntComment);
    n->value_.Adopt(detail::MakeArenaStrBlock(*arena_, text));
    Attach(std::move(n), parent);
  } else if (c == '[') {
    Next();
    const std::string_view word = ReadUntilChar('[');
    if (word != "CDATA") detail::ThrowXML(xeBadCData, kMsg19, "CDATA");
    if (Current() != '[') detail::ThrowXML(xeBadCData, kMsg19, "[");
    Next();
    const std::string_view text = ReadUntilText("]]>");
    if (AtEnd()) detail::ThrowXML(xeBadCData, kMsg19, "]");
    p_ += 3;
    auto n = Blank<TMyXMLCDATASection>(ntCData);
    n->value_.Adopt(detail::MakeArenaStrBlock(*arena_, text));
    Attach(std::move(n), parent);
  } else {
    const std::string_view word = ReadUntil(kStops.word);
    if (word == "DOCTYPE") DocTypeItem(parent);
  }
}

void TMyXMLParser::DocTypeItem(TMyXMLNode* parent) {
  SkipBlanks();
  const std::string_view name = ReadUntil(kStops.docTypeName);
  if (name.empty()) detail::ThrowXML(xeBadDocType, kMsg20);
  SkipBlanks();
  // The rest up to '>', in pieces; an internal subset runs from '[' to ']'. A declaration that
  // reaches the end of the text is reported as code 20, so the parse always ends.
  for (;;) {
    const char* q = p_;
    while (q < end_ && *q != '>' && *q != '[') ++q;
    p_ = q;
    if (AtEnd()) detail::ThrowXML(xeBadDocType, kMsg20);
    if (*p_ == '>') break;
    ReadUntilChar(']');
    if (AtEnd()) detail::ThrowXML(xeBadDocType, kMsg20);
    Next();
  }
  Next();
  if (parent != doc_) detail::ThrowXML(xeNodeTypeNotSupported, "NodeType=%s not supported", NodeTypeNames[ntDocType]);
  if (doc_->docType_ != nullptr) detail::ThrowXML(xeMultipleDocTypes, "Cannot have multiple DOCTYPE declarations");
  auto n = Blank<TMyXMLDocumentType>(ntDocType);
  n->name_.Adopt(detail::MakeArenaStrBlock(*arena_, name));
  TMyXMLDocumentType* docType = n.get();
  Attach(std::move(n), doc_);
  doc_->docType_ = docType;
}

void TMyXMLParser::ProcessingInstructionItem() {
  const std::string_view target = ReadUntil(kStops.piTarget);
  if (Current() != ' ') return;  // nothing is made; the parser goes on at this character
  Next();
  const std::string_view data = ReadUntilChar('?');
  if (Current() != '?') detail::ThrowXML(xeBadProcessingInstruction, kMsg15, "?");
  Next();
  if (Current() != '>') detail::ThrowXML(xeBadProcessingInstruction, kMsg15, ">");
  Next();
  auto n = Blank<TMyXMLProcessingInstruction>(ntProcessingInstruction);
  n->name_.Adopt(detail::MakeArenaStrBlock(*arena_, target));
  n->value_.Adopt(detail::MakeArenaStrBlock(*arena_, data));
  Attach(std::move(n), doc_);
}

// =============================================================================================
// TMyXMLDocument::ParseXML

void TMyXMLDocument::ParseXML(std::string_view text) {
  parseError_.Reset();
  TMyXMLParser parser(this, text, preserveWhiteSpace_, KeepEntities());
  try {
    parser.Parse();
  } catch (const EMyXMLException& e) {
    parser.Locate(parseError_);
    parseError_.Code = static_cast<std::uint32_t>(e.Code());
    parseError_.Reason = e.what();
    throw;
  } catch (const std::exception& e) {
    parser.Locate(parseError_);
    parseError_.Code = xeNotAnXMLError;
    parseError_.Reason = e.what();
    throw;
  } catch (...) {
    parser.Locate(parseError_);
    parseError_.Code = xeNotAnXMLError;
    throw;
  }
}

}  // namespace rudoz::xml
