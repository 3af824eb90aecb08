#pragma once
// Internal operations shared by the model's source files.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "xml/arena.h"
#include "xml/my_xml.h"

namespace rudoz::xml::detail {

// The items of a TMyXMLNodeList: a 16-byte header and the node pointers.
struct ListBlock {
  std::uint32_t count;
  std::uint32_t cap;
  std::uint32_t hint;  // last position found by IndexOf (speeds up NextSibling walks)
  std::uint32_t heap;  // 1: ordinary heap, 0: arena
  TMyXMLNode** Items() noexcept { return reinterpret_cast<TMyXMLNode**>(this + 1); }
  static std::size_t Bytes(std::uint32_t cap) noexcept { return sizeof(ListBlock) + sizeof(TMyXMLNode*) * cap; }
};
static_assert(sizeof(ListBlock) == 16);

// An element's attributes as the parser leaves them: one block with the names and values of
// all attributes and a table of entry offsets in list order (sorting permutes the table).
// Each entry: 32-bit name length, 32-bit value length, the name, the value.
struct AttrBlock {
  std::uint32_t count;
  std::uint32_t flags;  // kAttrHeap, kAttrRaw
  std::uint32_t size;   // bytes of the whole block
  std::uint32_t pad;
  std::uint32_t* Offsets() noexcept { return reinterpret_cast<std::uint32_t*>(this + 1); }
  const std::uint32_t* Offsets() const noexcept { return reinterpret_cast<const std::uint32_t*>(this + 1); }
  std::string_view Name(std::uint32_t i) const noexcept {
    const char* e = reinterpret_cast<const char*>(this) + Offsets()[i];
    std::uint32_t n;
    std::memcpy(&n, e, 4);
    return {e + 8, n};
  }
  std::string_view Value(std::uint32_t i) const noexcept {
    const char* e = reinterpret_cast<const char*>(this) + Offsets()[i];
    std::uint32_t n, v;
    std::memcpy(&n, e, 4);
    std::memcpy(&v, e + 4, 4);
    return {e + 8 + n, v};
  }
};
inline constexpr std::uint32_t kAttrHeap = 1;
inline constexpr std::uint32_t kAttrRaw = 2;

// memcpy for the short strings of a document, without a call for the common sizes.
inline void SmallCopy(char* d, const char* s, std::size_t n) noexcept {
  if (n >= 16) {
    std::memcpy(d, s, n);
  } else if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

// A string block in the arena (or on the heap when large or when the arena is off).
inline std::uint32_t* MakeArenaStrBlock(ArenaState& a, std::string_view s) {
  if (s.empty()) return nullptr;
  if (!kArenaEnabled || s.size() + 4 > kMaxArenaObject) return MakeHeapStrBlock(s);
  auto* b = static_cast<std::uint32_t*>(ArenaAlloc(a, 4 + s.size(), 4));
  *b = static_cast<std::uint32_t>(s.size());
  SmallCopy(reinterpret_cast<char*>(b + 1), s.data(), s.size());
  return b;
}

// A block with room for `capacity` bytes (length word set to capacity), for the caller to fill
// and then shorten with SetStrBlockLength.
inline std::uint32_t* AllocStrBlock(ArenaState& a, std::size_t capacity) {
  if (capacity > kStrLenMask) throw std::length_error("XML text longer than 1 GiB");
  if (!kArenaEnabled || capacity + 4 > kMaxArenaObject) {
    auto* b = static_cast<std::uint32_t*>(std::malloc(4 + capacity));
    if (b == nullptr) throw std::bad_alloc();
    *b = static_cast<std::uint32_t>(capacity) | kStrHeap;
    return b;
  }
  auto* b = static_cast<std::uint32_t*>(ArenaAlloc(a, 4 + capacity, 4));
  *b = static_cast<std::uint32_t>(capacity);
  return b;
}
inline void SetStrBlockLength(std::uint32_t* b, std::size_t n) noexcept {
  *b = (*b & ~kStrLenMask) | static_cast<std::uint32_t>(n);
}

// Ordinal comparison of two names (they are short: a byte loop beats a memcmp call).
inline bool NameLess(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}
// The first eight bytes of a name as a big-endian number, zero-filled: names order like these
// numbers wherever the numbers differ (a text holds no NUL before its end). Eight bytes from
// name must be readable.
inline std::uint64_t NameKey(const char* name, std::size_t len) noexcept {
  std::uint64_t k;
  std::memcpy(&k, name, 8);
  k = __builtin_bswap64(k);
  return len >= 8 ? k : k & ~(~std::uint64_t{0} >> (8 * len));
}
inline bool NameEqual(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  const char* x = a.data();
  const char* y = b.data();
  if (n >= 8) {  // eight bytes at a time, the last eight overlapping the ones before
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (std::memcmp(x + i, y + i, 8) != 0) return false;
    return std::memcmp(x + n - 8, y + n - 8, 8) == 0;
  }
  if (n >= 4) return std::memcmp(x, y, 4) == 0 && std::memcmp(x + n - 4, y + n - 4, 4) == 0;
  for (std::size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

// Fixed names.
extern const std::uint32_t* const kTextName;
extern const std::uint32_t* const kCommentName;
extern const std::uint32_t* const kCDataName;

std::string FormatMessage(std::string_view pattern, std::string_view arg);
[[noreturn]] void ThrowXML(int code, std::string_view pattern, std::string_view arg = {});

// Character reference and entity decoding into out (cleared first); work is scratch space.
void UnescapeInto(std::string& out, std::string_view text, std::string& work);
// The same into a buffer of at least text.size() bytes (decoding never lengthens a text);
// returns the decoded length.
std::size_t DecodeTo(char* out, std::string_view text, std::string& work);

// The first byte equal to stop in [p, end), or end; sets amp when a '&' comes before it.
inline const char* ScanFor(const char* p, const char* end, char stop, bool& amp) noexcept {
#ifdef __SSE2__
  const __m128i vs = _mm_set1_epi8(stop);
  const __m128i va = _mm_set1_epi8('&');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned ms = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vs)));
    const unsigned ma = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, va)));
    if (ms != 0) {
      const unsigned i = static_cast<unsigned>(__builtin_ctz(ms));
      if (ma & ((1u << i) - 1)) amp = true;
      return p + i;
    }
    if (ma != 0) amp = true;
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    if (*p == stop) return p;
    if (*p == '&') amp = true;
  }
  return end;
}
// The byte that a character reference to code point cp decodes to, or -1 for nothing.
int CharRefByte(std::uint64_t cp) noexcept;

inline bool IsCharacterKind(std::uint32_t t) noexcept {
  return t == ntText || t == ntComment || t == ntDocType || t == ntCData || t == ntProcessingInstruction ||
         t == ntAttribute;
}

// The kinds whose GetNodeValue / SetNodeValue reach their text.
inline bool HasValueKind(std::uint32_t t) noexcept {
  return t == ntAttribute || t == ntText || t == ntCData || t == ntProcessingInstruction || t == ntComment;
}

// Next node of a subtree in document order, without allocating: children through the child
// lists, siblings through the parent's list (the parent of a node in a child list is exact).
inline const TMyXMLNode* NextInSubtree(const TMyXMLNode* n, const TMyXMLNode* root) noexcept {
  if (n->ChildCount() > 0) return n->ChildAt(0);
  while (n != root) {
    const TMyXMLNode* p = n->ParentNode();
    const int i = p->ChildNodes().IndexOf(n);
    if (i + 1 < p->ChildCount()) return p->ChildAt(i + 1);
    n = p;
  }
  return nullptr;
}

struct Impl {
  // ----- flags and fields
  static std::uint8_t& Flags(TMyXMLNode& n) noexcept { return n.flags_; }
  static std::uint8_t Flags(const TMyXMLNode& n) noexcept { return n.flags_; }
  static constexpr std::uint8_t kInRegistry = TMyXMLNode::kInRegistry;
  static constexpr std::uint8_t kRaw = TMyXMLNode::kRaw;
  static constexpr std::uint8_t kArena = TMyXMLNode::kArena;
  static constexpr std::uint8_t kOwned = TMyXMLNode::kOwned;
  static constexpr std::uint8_t kAttached = TMyXMLNode::kAttached;
  static bool Attached(const TMyXMLNode& n) noexcept { return (n.flags_ & kAttached) != 0; }
  // The parent when the node sits in its child list, else nullptr.
  static TMyXMLNode* LiveParent(const TMyXMLNode& n) noexcept { return Attached(n) ? n.parent_ : nullptr; }
  static TMyXMLNodeList& Children(TMyXMLNode& n) noexcept { return n.children_; }
  static const TMyXMLNodeList& Children(const TMyXMLNode& n) noexcept { return n.children_; }
  static TMyXMLNodeList& Attrs(const TMyXMLElement& e) noexcept { return e.attrs_; }
  static DocHandle* Owner(const TMyXMLNode& n) noexcept { return n.owner_; }
  static void SetOwner(TMyXMLNode& n, DocHandle* h) noexcept {
    if (n.owner_ == h) return;
    AddRef(h);
    ReleaseRef(n.owner_);
    n.owner_ = h;
  }
  // Gives a subtree (and its attributes) the owner document h.
  static void SetOwnerDeep(TMyXMLNode& n, DocHandle* h);
  static detail::XStr& Value(TMyXMLCharacterNode& n) noexcept { return n.value_; }
  static const detail::XStr& Value(const TMyXMLCharacterNode& n) noexcept { return n.value_; }
  static detail::XStr& NameStr(TMyXMLNode& n) noexcept { return n.name_; }

  // ----- lists
  static constexpr std::uintptr_t kListOwning = TMyXMLNodeList::kOwning;
  static constexpr std::uintptr_t kListSorted = TMyXMLNodeList::kSorted;
  static constexpr std::uintptr_t kListCompact = TMyXMLNodeList::kCompact;
  static constexpr std::uintptr_t kListFlags = TMyXMLNodeList::kFlagMask;
  static ListBlock* Block(const TMyXMLNodeList& l) noexcept {
    return (l.bits_ & kListCompact) ? nullptr : reinterpret_cast<ListBlock*>(l.bits_ & ~kListFlags);
  }
  static bool IsCompact(const TMyXMLNodeList& l) noexcept { return (l.bits_ & kListCompact) != 0; }
  static AttrBlock* Compact(const TMyXMLNodeList& l) noexcept {
    return (l.bits_ & kListCompact) ? reinterpret_cast<AttrBlock*>(l.bits_ & ~kListFlags) : nullptr;
  }
  // Puts a block in an empty list (ListBlock: keeps the flags; AttrBlock: marks it compact).
  static void AdoptListBlock(TMyXMLNodeList& l, ListBlock* b) noexcept {
    l.bits_ = (l.bits_ & (kListOwning | kListSorted)) | reinterpret_cast<std::uintptr_t>(b);
  }
  static void AdoptAttrBlock(TMyXMLNodeList& l, AttrBlock* b, bool sorted) noexcept {
    l.bits_ = kListOwning | (sorted ? kListSorted : 0) | kListCompact | reinterpret_cast<std::uintptr_t>(b);
  }
  static void SetSortedBit(TMyXMLNodeList& l, bool sorted) noexcept {
    l.bits_ = sorted ? (l.bits_ | kListSorted) : (l.bits_ & ~kListSorted);
  }
  static void FreeListBlock(ListBlock* b) noexcept;
  // Appends to a list that has room (see Reserve), without any check.
  static void PushUnchecked(TMyXMLNodeList& l, TMyXMLNode* n) noexcept {
    ListBlock* b = Block(l);
    b->Items()[b->count++] = n;
  }
  static bool CacheHas(const TMyXMLCache& c, NodeType kind) noexcept {
    const int s = TMyXMLCache::Slot(kind);
    return s >= 0 && Block(c.lists_[s]) != nullptr && Block(c.lists_[s])->count > 0;
  }
  static void FreeAttrBlock(AttrBlock* b) noexcept;
  // Makes room for n nodes (the block may move to the heap).
  static void Reserve(TMyXMLNodeList& l, std::uint32_t n);
  // Empties a list: frees its block; when it owns its nodes they are deleted (or, with
  // `drop` false, returned through `out` with their list flags cleared).
  static void DestroyItems(TMyXMLNodeList& l) noexcept;
  // Position of an attribute in a compact block, or -1.
  static int FindCompact(const AttrBlock* b, bool sorted, std::string_view name) noexcept;
  // Turns an element's compact block into attribute nodes.
  static void Materialize(const TMyXMLElement& e);
  // Stored (undecoded when raw) value of an element's attribute, if present.
  static bool StoredAttribute(const TMyXMLElement& e, std::string_view name, std::string_view* value);

  // ----- adoption
  // Checks that node may become a child of parent (not parent itself or an ancestor, not in a
  // foreign owning list). Returns true when it must first be detached from its current parent.
  static bool CheckAdoptable(const TMyXMLNode& parent, const TMyXMLNode& node);
  static void Register(TMyXMLNode& n);
  static void Unregister(TMyXMLNode& n) noexcept;

  // ----- nodes
  // Frees a node that sits in no list, with its subtree (no recursion).
  static void DeleteNode(TMyXMLNode* n) noexcept;
  static void DisposeTree(TMyXMLNode* n) noexcept;
  static void DisposeOne(TMyXMLNode* n) noexcept;
  // Bytes of a node's piece of the arena (its value included when it sits behind it).
  static std::size_t ArenaBytes(const TMyXMLNode* n) noexcept;
  static TMyXMLNode*& ParentRef(TMyXMLNode& n) noexcept { return n.parent_; }
  static std::uint8_t& TypeRef(TMyXMLNode& n) noexcept { return n.type_; }
  static void SetParentLevel(TMyXMLNode& n, TMyXMLNode* parent) noexcept {
    n.parent_ = parent;
    n.level_ = parent->level_ + 1;
  }
  // A copy of one node without children (attributes of elements included).
  static TMyXMLNode* CloneShallow(const TMyXMLNode& src);
  // Deep copy by an explicit stack (no recursion).
  static TMyXMLNode* CloneDeep(const TMyXMLNode& src);
  // Strips a node for the spare list and gives it to the document's cache, after its subtree.
  static void RecycleTree(TMyXMLDocument& doc, TMyXMLNode* root);

  // ----- output
  static void WriteNode(const TMyXMLNode& n, std::string& out, TMyXMLWriteOptions options);
  static void WriteTextOf(const TMyXMLNode& n, std::string& out);
};

// Holds what a step has made but not yet linked into the tree (a node, a string block, a
// half-filled list) and frees it with Free when the step raises first; release() hands it on.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const noexcept {
    Free(p);
  }
};
template <class T, auto Free>
using Held = std::unique_ptr<T, FreeWith<Free>>;
template <class T>
using HeldNode = Held<T, &Impl::DeleteNode>;
using HeldStr = Held<std::uint32_t, &ReleaseStrBlock>;

// Escaping helpers that append to out.
void AppendEscapedXML(std::string& out, std::string_view text);
void AppendEscapedCanonicalText(std::string& out, std::string_view text);
void AppendEscapedCanonicalAttr(std::string& out, std::string_view text);
void AppendNormalizedLineEnds(std::string& out, std::string_view text);

}  // namespace rudoz::xml::detail
