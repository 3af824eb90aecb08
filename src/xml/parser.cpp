/*
 * Builds a document's node tree from XML text in one forward pass. Parse calls DocumentItem while
 * no element is open and ContentItem inside one; each item reader advances p_ and makes nodes,
 * reusing nodes from the document's cache where it has them. Open elements sit on stack_ with the
 * index in kids_ where their children start: children of elements collect in kids_ and become one
 * exactly sized list block when the element ends, while top-level nodes go straight into the
 * document's list. A start tag's attributes are gathered as packed entries in the per-thread
 * scratch (ReadAttributes) and copied into one compact block (BuildAttributes), in name order when
 * the document sorts attributes. On any exception Flush gives the open elements what was read so
 * far, and ParseXML records position, code and reason before rethrowing.
 */
#include "xml/parser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "xml/internal.h"

namespace rudoz::xml {

using detail::Impl;

namespace {

// Each table marks the bytes that end a token of its kind. ReadUntil stops at the first marked
// byte, and the zero byte is a stop in every table.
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
// Built once when the program starts.
const StopTables kStops;

constexpr std::string_view kMsg7 = "A string was expected, but no closing quote character was found";
constexpr std::string_view kMsg8 = "A string was expected, but no opening quote character was found";
constexpr std::string_view kMsg9 = "An attribute declaration was expected, but no '=' character was found";
constexpr std::string_view kMsg10 = "Incorrect syntax was used in a comment";
constexpr std::string_view kMsg11 = "Incorrect syntax was used in a closing tag. Expecting '>'";
constexpr std::string_view kMsg12 = "Incorrect syntax was used in a element declaration. Expecting '>' or '/'";
constexpr std::string_view kMsg13 = "Incorrect syntax was used in a element declaration. Expecting name of the element";
constexpr std::string_view kMsg15 = "Incorrect syntax was used in a processing instruction. Expecting '%s'";
constexpr std::string_view kMsg19 = "Incorrect syntax was used in a CDATA section. Expecting '%s'";
constexpr std::string_view kMsg20 = "Incorrect syntax was used in a DOCTYPE element. Expecting root element name.";

// Builds the message from both names and throws it with the tag-mismatch code.
[[noreturn]] void ThrowTagMismatch(std::string_view endName, std::string_view startName) {
  std::string m = "End tag '";
  m.append(endName);
  m += "' does not match the start tag '";
  m.append(startName);
  m += "'";
  throw EMyXMLException(xeTagMismatch, m);
}

// Unsigned wrap-around turns the range test into one comparison. c = 0 gives 0 - 1, the largest
// unsigned value, so not blank; ' ' (32) gives 31, blank; 33 gives 32, not blank. Bytes from 128
// up are never blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) - 1u < 32u; }

// The first character from p on that is not a blank (codes 1 to 32), or e. For the runs of
// line breaks and indentation between elements: sixteen bytes at a time.
inline const char* SkipBlankRunFrom(const char* p, const char* e) noexcept {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i above = _mm_set1_epi8(33);
  while (e - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // As signed bytes the blanks are those above 0 and below 33 (bytes from 128 on are negative).
    const __m128i blank = _mm_and_si128(_mm_cmpgt_epi8(v, zero), _mm_cmplt_epi8(v, above));
    // The movemask has one bit per blank byte; its complement, limited to 16 bits, marks the
    // others, and the lowest set bit is the first of them. Example: two spaces, a line feed, then
    // '<' give bit 3, so the result is p + 3.
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
    if (other != 0) return p + __builtin_ctz(other);
    p += 16;
  }
#endif
  while (p < e && IsBlank(*p)) ++p;
  return p;
}

// Gives back the arena memory of a text node that was not made after all.
void FreeInlineText(char* mem) noexcept { detail::ArenaFree(mem, sizeof(TMyXMLText)); }

}  // namespace

namespace detail {
// The sorted orders of recent attribute name sequences. The start tags of one kind of element
// usually give the same names in the same order, so their order is looked up instead of sorted
// again. Only sequences whose first eight bytes differ from name to name are kept: their order
// follows from those bytes alone.
struct SortMemo {
  // The slot is picked by the top six bits of the hash, which give 0 to 63.
  static constexpr unsigned kSlots = 64;
  // Order entries are stored as single bytes, which twelve indices fit easily.
  static constexpr unsigned kMax = 12;  // longer sequences are sorted every time
  // keys holds the name keys in tag order, and order[i] is the index of the pending attribute at
  // sorted position i. A count of 0 never matches, because only lists of two or more are looked
  // up.
  struct Slot {
    std::uint32_t count = 0;
    std::uint64_t keys[kMax];
    std::uint8_t order[kMax];
  };
  Slot slots[kSlots];
};
}  // namespace detail

// One scratch per thread, reused by every parser on that thread that finds it free.
thread_local TMyXMLParser::Scratch TMyXMLParser::tScratch;

// =============================================================================================
// The parser's node constructors

TMyXMLNode::TMyXMLNode(detail::ParsedTag, NodeType type, std::uint32_t* name, detail::DocHandle* owner,
                       TMyXMLNode* parent, std::int32_t level, std::uint8_t flags) noexcept
    : name_(name),
      owner_(owner),
      parent_(parent),
      level_(level),
      type_(static_cast<std::uint8_t>(type)),
      flags_(flags) {
  // Each parsed node holds a reference to its document's handle, released when the node is
  // disposed.
  detail::AddRef(owner);
}

// Every text node shares the fixed text name instead of a block of its own.
TMyXMLText::TMyXMLText(detail::ParsedTag tag, std::uint32_t* value, detail::DocHandle* owner, TMyXMLNode* parent,
                       std::int32_t level, std::uint8_t flags) noexcept
    : TMyXMLCharacterNode(tag, ntText, const_cast<std::uint32_t*>(detail::kTextName), value, owner, parent, level,
                          flags) {}

// An element's attribute list owns its nodes and starts unsorted.
TMyXMLElement::TMyXMLElement(detail::ParsedTag tag, std::uint32_t* name, detail::DocHandle* owner, TMyXMLNode* parent,
                             std::int32_t level, std::uint8_t flags) noexcept
    : TMyXMLNode(tag, ntElement, name, owner, parent, level, flags), attrs_(true, false) {}

// =============================================================================================
// TMyXMLParser

TMyXMLParser::TMyXMLParser(TMyXMLDocument* document, std::string_view text, bool preserveWhiteSpace, bool keepEntities)
    : TMyXMLReaderCustom(text),
      doc_(document),
      preserve_(preserveWhiteSpace),
      keep_(keepEntities),
      sortAttributes_(document != nullptr && document->sortAttributes_),
      own_(tScratch.busy ? std::make_unique<Scratch>() : nullptr),
      s_(own_ ? *own_ : tScratch) {
  // A parser made while another on the same thread holds the shared scratch gets its own Scratch
  // in own_, so nested parsers do not share working memory.
  s_.busy = true;
}

// The buffers are emptied but keep their capacity unless it passed 65536: items for the vectors,
// bytes for the entries and work_. Swapping with an empty value frees the large ones. Clearing
// busy hands the scratch back to the thread.
TMyXMLParser::~TMyXMLParser() {
  // Give the working memory back to the thread, unless one unusual text made it large.
  constexpr std::size_t kKeep = 1 << 16;
  stack_.clear();
  kids_.clear();
  s_.attrs.clear();
  s_.attrIndex.clear();
  if (kids_.capacity() > kKeep) std::vector<TMyXMLNode*>().swap(kids_);
  if (stack_.capacity() > kKeep) std::vector<Frame>().swap(stack_);
  if (s_.attrs.capacity() > kKeep) std::vector<PendingAttr>().swap(s_.attrs);
  if (s_.entriesCap > kKeep) {
    s_.entries.reset();
    s_.entriesCap = 0;
  }
  if (work_.capacity() > kKeep) std::string().swap(work_);
  s_.busy = false;
}

void TMyXMLParser::Parse() {
  if (doc_ == nullptr) detail::ThrowXML(xeNoDocument, "XML document must be created");
  // Nodes and blocks made in this parse come from the thread's current arena, trimmed first.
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
    // The root check comes first: an empty text reports the missing top element, while "<a>" has a
    // root and reports "a" as not closed.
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
    // Flush must run before the exception leaves, so that children and attributes gathered so far
    // are in the tree and not only in the scratch.
    Flush();
    throw;
  }
}

void TMyXMLParser::DocumentItem() {
  // A blank run that reaches '<' or the end is dropped unless white space is preserved. Any other
  // text becomes a text node under the document.
  if (*p_ != '<') {
    if (!preserve_ && SkipBlankRun()) return;
    return TextItem(doc_);
  }
  // A '<' as the last character reads as '\0' here, so it goes to ElementItem and fails there for
  // lack of a name.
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
  // Only "</" and "<!" are special inside an element; any other '<' starts an element.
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
  // A cached node of the kind is reused first. Otherwise a fresh node is made in the arena and
  // marked kArena, so disposal returns it there, or on the heap. The held pointer frees the node
  // if a later step throws before Attach.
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
  const char* const e = end_;
  const char* const q = SkipBlankRunFrom(p_, e);
  // Returns false, leaving p_ where it was, when the blanks lead into other text; TextItem then
  // trims them itself.
  if (q < e && *q != '<') return false;
  p_ = q;  // blanks up to '<' or the end: a text that trims to nothing
  return true;
}

// Room is made before the node exists so that Link, which cannot fail, never has to grow anything.
// kids_ grows to twice its size plus 64: from empty, 64.
inline void TMyXMLParser::MakeRoom(TMyXMLNode* parent) {
  if (parent == doc_) {
    Impl::Reserve(doc_->children_, static_cast<std::uint32_t>(doc_->children_.Count()) + 1);
  } else if (kids_.size() == kids_.capacity()) {
    kids_.reserve(kids_.size() * 2 + 64);
  }
}

inline void TMyXMLParser::Link(TMyXMLNode* node, TMyXMLNode* parent) noexcept {
  if (parent == doc_) {
    // PushUnchecked relies on the room reserved by MakeRoom.
    Impl::PushUnchecked(doc_->children_, node);
    doc_->modified_ = true;
  } else {
    kids_.push_back(node);  // room made by MakeRoom
  }
}

// Parsed nodes start owned and attached because they are linked into a list at once. kRaw marks a
// text whose entities were kept.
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

// Links a node from Blank. Under the document the node goes in through Add, which marks it owned,
// after Reserve has made room. Under an element it goes into kids_ and its bits are set by hand,
// since kids_ is not a node list.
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

// Packs this element's direct children into one block with capacity equal to count. Children of
// inner elements have already been cut from kids_ when those elements ended, so everything from
// firstKid on is direct children. Small blocks come from the arena and larger ones from the heap.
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
  TMyXMLNode* const* kids = kids_.data() + f.firstKid;
  // Two stores cover both sizes: with one child they write the same slot twice.
  if (n <= 2) {  // most elements hold a text or nothing but one or two children
    b->Items()[0] = kids[0];
    b->Items()[n - 1] = kids[n - 1];
  } else {
    std::memcpy(b->Items(), kids, n * sizeof(TMyXMLNode*));
  }
  Impl::AdoptListBlock(f.element->children_, b);
  // Cuts kids_ back to where this element's children started, so the parent's children continue
  // from there.
  kids_.resize(f.firstKid);
}

// The new capacity is the largest of 256, twice the old capacity, and what is needed plus the
// slack. Only the first keep bytes are copied; the rest is written by the caller.
char* TMyXMLParser::GrowEntries(std::size_t keep, std::size_t bytes) {
  {
    if (keep + bytes > detail::kStrLenMask) throw std::length_error("XML start tag longer than 1 GiB");
    const std::size_t cap = std::max({std::size_t{256}, s_.entriesCap * 2, keep + bytes + kEntrySlack});
    std::unique_ptr<char[]> grown(new char[cap]);
    if (keep > 0) std::memcpy(grown.get(), s_.entries.get(), keep);
    s_.entries = std::move(grown);
    s_.entriesCap = cap;
  }
  return s_.entries.get();
}

// Orders attribute indices by name key, then by the full name. Returns the memo's order on a hit;
// otherwise fills order and returns nullptr. More than 32 attributes use a stable sort with no
// memo, 13 to 32 use the insertion sort with no memo, and up to 12 look in the memo first.
const std::uint8_t* TMyXMLParser::SortPending(std::uint32_t* order) {
  const std::vector<PendingAttr>& attrs = s_.attrs;
  const auto n = static_cast<std::uint32_t>(attrCount_);
  auto less = [&attrs](std::uint32_t x, std::uint32_t y) {
    const PendingAttr& a = attrs[x];
    const PendingAttr& b = attrs[y];
    if (a.key != b.key) return a.key < b.key;
    return detail::NameLess(std::string_view(a.name, a.nameLen), std::string_view(b.name, b.nameLen));
  };
  if (n > 32) {
    for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order, order + n, less);
    return nullptr;
  }
  detail::SortMemo::Slot* slot = nullptr;
  if (n <= detail::SortMemo::kMax) {
    if (!s_.sortMemo) s_.sortMemo = std::make_unique<detail::SortMemo>();
    std::uint64_t h = 0;
    for (std::uint32_t i = 0; i < n; ++i) h = (h ^ attrs[i].key) * 0x9E3779B97F4A7C15ull;
    // A hit needs the same count and the same keys in the same order.
    slot = &s_.sortMemo->slots[h >> 58];
    if (slot->count == n) {
      std::uint32_t i = 0;
      while (i < n && slot->keys[i] == attrs[i].key) ++i;
      if (i == n) return slot->order;
    }
  }
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  // Insertion sort: the lists are short.
  bool distinct = true;
  // Insertion sort is stable: an item stops at the first item that is not greater. Example with
  // keys c, a, b: the order becomes 1, 2, 0.
  for (std::uint32_t i = 1; i < n; ++i) {
    const std::uint32_t x = order[i];
    std::uint32_t j = i;
    while (j > 0) {
      // Equal keys mean the order also depends on bytes past the key, so such a sequence is not
      // stored in the memo.
      if (attrs[x].key == attrs[order[j - 1]].key) distinct = false;
      if (!less(x, order[j - 1])) break;
      order[j] = order[j - 1];
      --j;
    }
    order[j] = x;
  }
  if (slot != nullptr && distinct) {
    slot->count = n;
    for (std::uint32_t i = 0; i < n; ++i) {
      slot->keys[i] = attrs[i].key;
      slot->order[i] = static_cast<std::uint8_t>(order[i]);
    }
  }
  return nullptr;
}

// The block is a header, one 4-byte offset per attribute, then the entries: name length, value
// length, name and value, padded to four bytes. Example: name "id" with value "7" takes 8 + 2 + 1
// = 11, so 12 bytes. The block is adopted as unsorted; EndElement sets the sorted bit later.
void TMyXMLParser::BuildAttributes(TMyXMLElement* element) {
  const std::vector<PendingAttr>& attrs = s_.attrs;
  const std::size_t n = attrCount_;
  if (n == 0) return;
  const char* entries = s_.entries.get();
  auto entryBytes = [entries](std::uint32_t off) {
    std::uint32_t nl, vl;
    std::memcpy(&nl, entries + off, 4);
    std::memcpy(&vl, entries + off + 4, 4);
    return (std::size_t{8} + nl + vl + 3) & ~std::size_t{3};
  };
  std::size_t body = entriesUsed_;
  // Entries of a repeated name hold dead values, so only the entries the pending table still
  // points at are counted.
  if (!entriesDense_) {
    body = 0;
    for (std::size_t i = 0; i < n; ++i) body += entryBytes(attrs[i].off);
  }
  const std::size_t head = sizeof(detail::AttrBlock) + 4 * n;
  const std::size_t size = head + body;
  if (size > detail::kStrLenMask) throw std::length_error("XML start tag longer than 1 GiB");
  // With SortAttributes the table is written in name order at once; the list is marked sorted
  // when the element ends (an element left open by an error gets its document order back).
  std::uint32_t small[32];
  std::unique_ptr<std::uint32_t[]> large;
  std::uint32_t* order = nullptr;
  const std::uint8_t* remembered = nullptr;
  if (sortAttributes_ && n > 1) {
    if (n > 32) large.reset(new std::uint32_t[n]);
    order = n > 32 ? large.get() : small;
    remembered = SortPending(order);
  }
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
  char* base = reinterpret_cast<char*>(b);
  std::uint32_t* offs = b->Offsets();
  if (entriesDense_) {
    // Dense entries are copied in one piece, and each offset points to its entry in the chosen
    // order.
    std::memcpy(base + head, entries, body);
    if (remembered != nullptr) {
      for (std::size_t i = 0; i < n; ++i) offs[i] = static_cast<std::uint32_t>(head + attrs[remembered[i]].off);
    } else if (order != nullptr) {
      for (std::size_t i = 0; i < n; ++i) offs[i] = static_cast<std::uint32_t>(head + attrs[order[i]].off);
    } else {
      for (std::size_t i = 0; i < n; ++i) offs[i] = static_cast<std::uint32_t>(head + attrs[i].off);
    }
  } else {  // a name was repeated: copy the entries that hold the last values, in list order
    // order is set whenever remembered is, since both need sorting and at least two attributes.
    if (remembered != nullptr)
      for (std::size_t i = 0; i < n; ++i) order[i] = remembered[i];
    std::size_t off = head;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t bytes = entryBytes(attrs[i].off);
      std::memcpy(base + off, entries + attrs[i].off, bytes);
      offs[i] = static_cast<std::uint32_t>(off);
      off += bytes;
    }
    if (order != nullptr) {
      // The offsets were written in pending order; they are permuted into sorted order from a
      // copy, because reading and writing the same array would mix the two.
      std::vector<std::uint32_t> listed(offs, offs + n);
      for (std::size_t i = 0; i < n; ++i) offs[i] = listed[order[i]];
    }
  }
  Impl::AdoptAttrBlock(element->attrs_, b, false);
}

void TMyXMLParser::EndElement() {
  // The frame is copied before the pop. BuildChildren runs before it, so a throw leaves the frame
  // on the stack for Flush.
  const Frame f = stack_.back();
  BuildChildren(f);
  stack_.pop_back();
  if (sortAttributes_) Impl::SetSortedBit(f.element->attrs_, true);  // the table is in name order
}

void TMyXMLParser::Flush() noexcept {
  // Set only while a start tag's attributes are being read or built. The attributes read before
  // the error are built into a block; a second failure is dropped so Flush can go on.
  if (pendingElement_ != nullptr) {
    try {
      BuildAttributes(pendingElement_);
    } catch (...) {
    }
    pendingElement_ = nullptr;
  }
  // Inner elements are closed first, so each outer element's range in kids_ holds only its own
  // children.
  while (!stack_.empty()) {
    const Frame f = stack_.back();
    // An open element keeps its attributes in document order: the order of their entries.
    if (detail::AttrBlock* a = Impl::Compact(f.element->attrs_); a != nullptr && !f.element->attrs_.Sorted())
      std::sort(a->Offsets(), a->Offsets() + a->count);
    try {
      BuildChildren(f);
    } catch (...) {
      // When the block cannot be made, the children gathered for this element are freed: their
      // bits are cleared so their destructors neither abort nor look for a parent list.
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
  std::string_view name;
#ifdef __SSE2__
  // The name ends at the first line feed, carriage return, space, '/' or '>' in these sixteen
  // bytes; a longer name, or a short tail of text, goes to ReadUntil.
  if (end_ - p_ >= 16) {  // names are short: one look at sixteen bytes usually finds the end
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
    const __m128i a = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    const __m128i b = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('/')));
    const __m128i c = _mm_or_si128(a, _mm_or_si128(b, _mm_cmpeq_epi8(v, _mm_set1_epi8('>'))));
    if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(c)); m != 0) {
      const unsigned i = static_cast<unsigned>(__builtin_ctz(m));
      name = std::string_view(p_, i);
      p_ += i;
    } else {
      name = ReadUntil(kStops.elementName);
    }
  } else
#endif
  {
    name = ReadUntil(kStops.elementName);
  }
  if (name.empty()) detail::ThrowXML(xeNoElementName, kMsg13);
  // At the top level only one element is allowed, and after a DOCTYPE its name must match.
  if (parent == doc_) {
    if (doc_->documentElement_ != nullptr)
      detail::ThrowXML(xeMultipleRoots, "Only one top level element is allowed in an XML document.");
    if (doc_->docType_ != nullptr && doc_->docType_->Name() != name)
      detail::ThrowXML(xeDocTypeMismatch,
                       "The name of the top-most element must match the name of the DOCTYPE declaration");
  }
  TMyXMLElement* el;
  // A cached element keeps its node but gets a new name block. Its attribute list was left marked
  // sorted by RecycleTree, so the bit is cleared here.
  if (Impl::CacheHas(doc_->cache_, ntElement)) {
    auto held = Blank<TMyXMLElement>(ntElement);
    el = held.get();
    el->name_.Adopt(detail::MakeArenaStrBlock(*arena_, name));
    Attach(std::move(held), parent);
    Impl::SetSortedBit(el->attrs_, false);
  } else if (detail::kArenaEnabled && name.size() <= detail::kMaxInlineValue) {
    // The usual element: node and name in one piece of the arena, the name right behind the
    // node (a block marked static: it goes with the node).
    MakeRoom(parent);
    // Node, a 4-byte length word, then the name bytes, all in one allocation. The disposal code
    // recognizes this layout by the name's address and frees it with the node.
    char* mem = static_cast<char*>(detail::ArenaAlloc(*arena_, sizeof(TMyXMLElement) + 4 + name.size(), 8));
    auto* block = reinterpret_cast<std::uint32_t*>(mem + sizeof(TMyXMLElement));
    *block = static_cast<std::uint32_t>(name.size()) | detail::kStrStatic;
    detail::SmallCopy(reinterpret_cast<char*>(block + 1), name.data(), name.size());
    el = new (mem) TMyXMLElement(detail::ParsedTag{}, block, doc_->owner_, parent, parent->level_ + 1, NewFlags(false));
    Link(el, parent);
  } else {
    MakeRoom(parent);
    // The held name block is freed if the node memory cannot be had.
    detail::HeldStr nameBlock(detail::MakeArenaStrBlock(*arena_, name));
    void* mem = NodeMemory<TMyXMLElement>();
    el = new (mem) TMyXMLElement(detail::ParsedTag{}, nameBlock.release(), doc_->owner_, parent, parent->level_ + 1,
                                 NewFlags(false));
    Link(el, parent);
  }
  // The root is recorded before its attributes are read, so after an error it is still reachable
  // from the document.
  if (parent == doc_) doc_->documentElement_ = el;
  // The frame records where this element's children will start in kids_.
  stack_.push_back(Frame{el, kids_.size()});
  SkipBlanks();
  if (!(p_ < end_ && (*p_ == '/' || *p_ == '>'))) {
    // Lets Flush finish the attribute block if reading or building it throws.
    pendingElement_ = el;
    ReadAttributes();
    BuildAttributes(el);
    pendingElement_ = nullptr;
  }
  const char c = Current();
  // "/>" closes the element at once; '>' leaves it open on the stack for its content.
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

namespace {
// The first of ' ', '/', '<', '=', '>' among the sixteen bytes at p (an attribute name's end), as
// a bit mask.
#ifdef __SSE2__
inline unsigned AttributeNameStops(const char* p) noexcept {
  // One bit per byte that is a space, '/', '<', '=' or '>'.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i a = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('/')));
  const __m128i b = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('=')));
  const __m128i c = _mm_or_si128(a, _mm_or_si128(b, _mm_cmpeq_epi8(v, _mm_set1_epi8('>'))));
  return static_cast<unsigned>(_mm_movemask_epi8(c));
}
#endif
}  // namespace

// Reads name="value" pairs up to '>' or '/', appending one entry per pair to the scratch entries
// and one PendingAttr per distinct name. If the text ends inside the tag, the next name has no '='
// and the missing-'=' error is raised.
void TMyXMLParser::ReadAttributes() {
  // The table of pending attributes is sized beyond the attributes read so far. Its start, its
  // size and the count are kept in locals: the entries are written through char pointers,
  // which would make the compiler reload them from memory for every attribute.
  std::vector<PendingAttr>& attrs = s_.attrs;
  PendingAttr* pending = attrs.data();
  std::size_t room = attrs.size();
  std::size_t count = 0;
  attrCount_ = 0;
  if (!s_.attrIndex.empty()) s_.attrIndex.clear();
  entriesUsed_ = 0;
  entriesDense_ = true;
  std::uint64_t seen = 0;  // one bit per name key seen in this tag (a repeated name sets a seen bit)
  const char* p = p_;
  const char* const e = end_;
  while (!(p < e && (*p == '>' || *p == '/'))) {
    const char* const ns = p;
#ifdef __SSE2__
    unsigned stops = 0;
    while (e - p >= 16 && (stops = AttributeNameStops(p)) == 0) p += 16;
    if (stops != 0) {
      p += __builtin_ctz(stops);
    } else
#endif
    {
      while (p < e && !kStops.attributeName[static_cast<unsigned char>(*p)]) ++p;
    }
    const std::size_t nl = static_cast<std::size_t>(p - ns);
    // Blanks may stand between the name and '='.
    if (!(p < e && *p == '=')) {
      while (p < e && IsBlank(*p)) ++p;
    }
    // p_ is moved to the failing character so the error is reported there.
    if (p >= e || *p != '=' || nl == 0) {
      p_ = p;
      detail::ThrowXML(xeNoEquals, kMsg9);
    }
    ++p;
    if (p < e && IsBlank(*p)) {
      while (p < e && IsBlank(*p)) ++p;
    }
    const char quote = p < e ? *p : '\0';
    if (quote != '"' && quote != '\'') {
      p_ = p;
      detail::ThrowXML(xeNoOpeningQuote, kMsg8);
    }
    ++p;
    // The entry: name length, value length, name, value. The value is copied while it is
    // scanned, sixteen bytes at a time.
    const std::size_t at = entriesUsed_;
    // EntryRoom may move the entries, so the entry pointer is always rebuilt from its offset.
    char* ent = EntryRoom(at, 8 + nl) + at;
#ifdef __SSE2__
    // Copies sixteen bytes for any name of up to sixteen. The bytes past the name land in the
    // entry's value area, or in the slack, and are overwritten by the value. Sixteen readable
    // bytes from ns are checked first.
    if (nl <= 16 && e - ns >= 16) {  // the usual short name: one store (the entries have slack)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ent + 8), _mm_loadu_si128(reinterpret_cast<const __m128i*>(ns)));
    } else
#endif
    {
      detail::SmallCopy(ent + 8, ns, nl);
    }
    // The key is taken from the copied name; duplicate checks and sorting compare keys first.
    const std::uint64_t key = detail::NameKey(ent + 8, nl);
    const char* const vs = p;
    std::size_t vl = 0;
    bool amp = false;
#ifdef __SSE2__
    {
      // Each sixteen bytes are stored before being checked for the quote or '&'. The bytes past a
      // hit stay beyond vl and are overwritten later. The limit keeps every 16-byte store inside
      // the capacity less the slack, and after EntryRoom the entry and destination are recomputed
      // from their offsets.
      const __m128i vq = _mm_set1_epi8(quote);
      const __m128i va = _mm_set1_epi8('&');
      char* dst = ent + 8 + nl;
      const char* limit = s_.entries.get() + s_.entriesCap - kEntrySlack;
      while (e - p >= 16) {
        if (dst + 16 > limit) {
          const std::size_t d = static_cast<std::size_t>(dst - s_.entries.get());
          ent = EntryRoom(d, 16) + at;
          dst = s_.entries.get() + d;
          limit = s_.entries.get() + s_.entriesCap - kEntrySlack;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
        const unsigned m =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, vq), _mm_cmpeq_epi8(v, va))));
        if (m != 0) {
          const unsigned i = static_cast<unsigned>(__builtin_ctz(m));
          p += i;
          dst += i;
          amp = *p == '&';
          break;
        }
        p += 16;
        dst += 16;
      }
      vl = static_cast<std::size_t>(dst - (ent + 8 + nl));
    }
#endif
    // Reached when the block loop ran out of text in sixteen-byte steps, or when SSE2 is not used;
    // the rest is scanned a byte at a time and the part not yet copied is appended.
    if (!amp && !(p < e && *p == quote)) {  // the tail (or a text too short for the loop)
      for (; p < e; ++p) {
        if (*p == quote) break;
        if (*p == '&') {
          amp = true;
          break;
        }
      }
      if (!amp) {
        const std::size_t more = static_cast<std::size_t>(p - vs) - vl;
        ent = EntryRoom(at + 8 + nl + vl, more) + at;
        std::memcpy(ent + 8 + nl + vl, vs + vl, more);
        vl += more;
      }
    }
    // The value is copied again from its start: ScanFor finds the closing quote, and the value is
    // either copied raw (entities kept) or decoded into the entry.
    if (amp) {  // a reference or entity: the rest is found first, then copied or decoded
      const char* q = detail::ScanFor(p, e, quote, amp);
      if (q == e) {
        p_ = e;
        detail::ThrowXML(xeNoClosingQuote, kMsg7);
      }
      const std::string_view raw(vs, static_cast<std::size_t>(q - vs));
      p = q + 1;
      while (p < e && IsBlank(*p)) ++p;
      // Set before decoding, so a broken reference reports the position after the value.
      p_ = p;  // where a broken reference is reported
      if (raw.size() > detail::kStrLenMask) throw std::length_error("XML attribute value longer than 1 GiB");
      ent = EntryRoom(at + 8 + nl, raw.size()) + at;
      if (keep_) {
        std::memcpy(ent + 8 + nl, raw.data(), raw.size());
        vl = raw.size();
      } else {
        vl = detail::DecodeTo(ent + 8 + nl, raw, work_);
      }
    } else {
      // The scan reached the end without the quote.
      if (p >= e) {
        p_ = e;
        detail::ThrowXML(xeNoClosingQuote, kMsg7);
      }
      ++p;
      while (p < e && IsBlank(*p)) ++p;
      if (vl > detail::kStrLenMask) {
        p_ = p;
        throw std::length_error("XML attribute value longer than 1 GiB");
      }
    }
    const auto nl32 = static_cast<std::uint32_t>(nl), vl32 = static_cast<std::uint32_t>(vl);
    std::memcpy(ent, &nl32, 4);
    std::memcpy(ent + 4, &vl32, 4);
    // The entry ends on a 4-byte boundary: at 0, name 2 and value 1 give 12.
    entriesUsed_ = at + ((8 + nl + vl + 3) & ~std::size_t{3});
    // SetAttribute: a repeated name keeps its place and takes the last value.
    std::uint32_t found = UINT32_MAX;
    // For the first sixteen names, a 64-bit mask with one bit per six-bit hash of the key rules
    // out most repeats without a scan. The byte compare starts at 8 because equal keys already
    // cover the first eight bytes.
    const std::uint64_t bit = std::uint64_t{1} << ((key * 0x9E3779B97F4A7C15ull) >> 58);
    if (count < 16) {
      if (seen & bit) {
        for (std::uint32_t i = 0; i < count; ++i) {
          const PendingAttr& o = pending[i];
          if (o.key == key && o.nameLen == nl && (nl <= 8 || std::memcmp(o.name + 8, ns + 8, nl - 8) == 0)) {
            found = i;
            break;
          }
        }
      }
      seen |= bit;
    } else {
      // From the seventeenth name on, a hash map of names replaces the scan; it is filled once
      // from the first sixteen.
      if (count == 16 && s_.attrIndex.empty())
        for (std::uint32_t i = 0; i < count; ++i)
          s_.attrIndex.emplace(std::string_view(pending[i].name, pending[i].nameLen), i);
      auto it = s_.attrIndex.find(std::string_view(ns, nl));
      if (it != s_.attrIndex.end()) found = it->second;
    }
    if (found != UINT32_MAX) {
      // A repeated name keeps its first place and points at the new entry; the old entry becomes
      // dead, so the entries are no longer dense.
      pending[found].off = static_cast<std::uint32_t>(at);
      entriesDense_ = false;
    } else {
      if (count >= 16) s_.attrIndex.emplace(std::string_view(ns, nl), static_cast<std::uint32_t>(count));
      if (count == room) {
        // The table grows to twice plus sixteen, and the local start and size are refreshed.
        attrs.resize(count * 2 + 16);
        pending = attrs.data();
        room = attrs.size();
      }
      pending[count] = PendingAttr{key, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(nl), ns};
      attrCount_ = ++count;
    }
  }
  // p_ is left on the '>' or '/' that ends the tag.
  p_ = p;
}

void TMyXMLParser::EndTag() {
  TMyXMLElement* top = stack_.back().element;
  const std::string_view open = top->Name();
  // Fast path: the bytes after "</" are the open element's name followed by '>'. The length check
  // keeps the read of the '>' position inside the text.
  if (static_cast<std::size_t>(end_ - p_) > open.size() && p_[open.size()] == '>' &&
      detail::NameEqual(std::string_view(p_, open.size()), open)) {
    // the end tag's name (everything up to '>') is the open element's name
    p_ += open.size() + 1;
    EndElement();
    return;
  }
  // Otherwise the name is everything up to '>' and must match the open element's name.
  const std::string_view name = ReadUntilChar('>');
  if (!detail::NameEqual(name, top->Name())) ThrowTagMismatch(name, top->Name());
  // No '>' means the text ended inside the end tag.
  if (Current() != '>') detail::ThrowXML(xeBadClosingTag, kMsg11);
  Next();
  EndElement();
}

void TMyXMLParser::TextItem(TMyXMLNode* parent) {
  const char* s = p_;
  bool amp = false;
  // ScanFor stops at '<' or the end and records whether a '&' was seen.
  p_ = detail::ScanFor(p_, end_, '<', amp);
  const char* t = p_;
  if (!preserve_) {
    while (s < t && IsBlank(*s)) ++s;
    while (t > s && IsBlank(t[-1])) --t;
  }
  // A text that trims to nothing makes no node.
  if (s == t) return;
  const std::string_view raw(s, static_cast<std::size_t>(t - s));
  const bool decode = !keep_ && amp;
  // The inline path is taken only when no cached text node is waiting, because cached nodes are
  // reused first.
  if (detail::kArenaEnabled && raw.size() <= detail::kMaxInlineValue && !Impl::CacheHas(doc_->cache_, ntText)) {
    // The usual text: node and value in one piece of the arena, the value right behind the
    // node (a block marked static: it goes with the node).
    MakeRoom(parent);
    // The held memory goes back to the arena if decoding throws.
    detail::Held<char, &FreeInlineText> mem(
        static_cast<char*>(detail::ArenaAlloc(*arena_, sizeof(TMyXMLText) + 4 + raw.size(), 8)));
    auto* block = reinterpret_cast<std::uint32_t*>(mem.get() + sizeof(TMyXMLText));
    std::size_t n = raw.size();
    if (decode) {
      n = detail::DecodeTo(reinterpret_cast<char*>(block + 1), raw, work_);
    } else {
      detail::SmallCopy(reinterpret_cast<char*>(block + 1), raw.data(), n);
    }
    *block = static_cast<std::uint32_t>(n) | detail::kStrStatic;
    // A text that decodes to nothing gets no value block, though the memory behind the node stays
    // with it.
    auto* node = new (mem.release()) TMyXMLText(detail::ParsedTag{}, n == 0 ? nullptr : block, doc_->owner_, parent,
                                                parent->level_ + 1, NewFlags(keep_));
    Link(node, parent);
    return;
  }
  detail::HeldStr block;
  if (decode) {
    // The decoded value is written into a block sized for the raw text, and its real length is set
    // afterwards. An empty result leaves no block.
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
    // A cached node's flags were stripped, so kRaw is set again only when entities are kept.
    if (keep_) node->flags_ |= TMyXMLNode::kRaw;
    Attach(std::move(node), parent);
    return;
  }
  MakeRoom(parent);
  void* mem = NodeMemory<TMyXMLText>();
  auto* node = new (mem)
      TMyXMLText(detail::ParsedTag{}, block.release(), doc_->owner_, parent, parent->level_ + 1, NewFlags(keep_));
  Link(node, parent);
}

// "<!--" starts a comment and "<![" a CDATA section. Any other word is read, a DOCTYPE is handled,
// and parsing goes on right after the word.
void TMyXMLParser::MarkupItem(TMyXMLNode* parent) {
  const char c = Current();
  if (c == '-') {
    if (!(p_ + 1 < end_ && p_[1] == '-')) {
      Next();
      detail::ThrowXML(xeBadComment, kMsg10);
    }
    p_ += 2;
    const std::string_view text = ReadUntilText("-->");
    // At the end means the terminator was not found.
    if (AtEnd()) detail::ThrowXML(xeBadComment, kMsg10);
    p_ += 3;
    auto n = Blank<TMyXMLComment>(ntComment);
    n->value_.Adopt(detail::MakeArenaStrBlock(*arena_, text));
    Attach(std::move(n), parent);
  } else if (c == '[') {
    Next();
    const std::string_view word = ReadUntilChar('[');
    // The word read up to '[' must be exactly CDATA.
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

// Reads the root name, then skips to the closing '>'. An internal subset is read as a whole up to
// ']', so a '>' inside it does not end the declaration. Example: "<!DOCTYPE a [<!ENTITY x 'y'>]>"
// stops at '[', reads to ']', steps past it, then finds the final '>'.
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
  // The position checks come only after the whole declaration is read. The node is attached to the
  // document and recorded, so the root's name can be checked against it.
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
  // A target must be followed by a space; otherwise nothing is made and parsing continues at the
  // current character.
  if (Current() != ' ') return;  // nothing is made; the parser goes on at this character
  Next();
  // The data runs up to the first '?', which must be followed by '>'.
  const std::string_view data = ReadUntilChar('?');
  if (Current() != '?') detail::ThrowXML(xeBadProcessingInstruction, kMsg15, "?");
  Next();
  if (Current() != '>') detail::ThrowXML(xeBadProcessingInstruction, kMsg15, ">");
  Next();
  auto n = Blank<TMyXMLProcessingInstruction>(ntProcessingInstruction);
  n->name_.Adopt(detail::MakeArenaStrBlock(*arena_, target));
  n->value_.Adopt(detail::MakeArenaStrBlock(*arena_, data));
  // Processing instructions are read only at the top level, so they always go under the document.
  Attach(std::move(n), doc_);
}

// =============================================================================================
// TMyXMLDocument::ParseXML

void TMyXMLDocument::ParseXML(std::string_view text) {
  // The error record is cleared first, so after a successful parse it holds nothing from an
  // earlier one.
  parseError_.Reset();
  TMyXMLParser parser(this, text, preserveWhiteSpace_, KeepEntities());
  try {
    parser.Parse();
  } catch (const EMyXMLException& e) {
    // Position, code and reason are recorded while the parser still exists. Other standard
    // exceptions get the not-an-XML-error code with their message. Any other exception gets only
    // that code, with no reason set.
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
