#pragma once
// The parser: one pass over the whole text, with an explicit stack of open elements.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xml/my_xml.h"

namespace rudoz::xml {
namespace detail {
struct ArenaState;
struct SortMemo;
}  // namespace detail

// Reading primitives over one text. The text ends at its end or at its first NUL character
// (the original reader works on a zero-terminated text).
class TMyXMLReaderCustom {
 public:
  explicit TMyXMLReaderCustom(std::string_view text) noexcept;
  // Offset of the reader in the text, from 0.
  std::uint32_t Position() const noexcept { return static_cast<std::uint32_t>(p_ - text_.data()); }
  // Fills position, line, column and excerpt of an error record for the current position.
  void Locate(TMyXMLParseError& error) const;

 protected:
  using StopSet = bool[256];
  bool AtEnd() const noexcept { return p_ >= end_; }
  // The current character; '\0' at the end.
  char Current() const noexcept { return p_ < end_ ? *p_ : '\0'; }
  void Next() noexcept {
    if (p_ < end_) ++p_;
  }
  // The characters before the first stop character (the end always stops).
  std::string_view ReadUntil(const StopSet& stop) noexcept {
    const char* const s = p_;
    const char* q = s;  // a local: the stop table may alias the reader's fields
    const char* const e = end_;
    while (q < e && !stop[static_cast<unsigned char>(*q)]) ++q;
    p_ = q;
    return {s, static_cast<std::size_t>(q - s)};
  }
  std::string_view ReadUntilChar(char stop) noexcept;
  // The characters before the first place where t begins (or up to the end).
  std::string_view ReadUntilText(std::string_view t) noexcept;
  // Moves over characters with codes 1 to 32.
  void SkipBlanks() noexcept {
    const char* q = p_;
    const char* const e = end_;
    while (q < e && static_cast<unsigned char>(*q) - 1u < 32u) ++q;
    p_ = q;
  }

  std::string_view text_;
  const char* p_;
  const char* end_;
};

class TMyXMLParser : public TMyXMLReaderCustom {
 public:
  TMyXMLParser(TMyXMLDocument* document, std::string_view text, bool preserveWhiteSpace, bool keepEntities);
  ~TMyXMLParser();
  TMyXMLParser(const TMyXMLParser&) = delete;
  TMyXMLParser& operator=(const TMyXMLParser&) = delete;
  // Reads the whole text into the document. On an error the nodes made so far stay in the
  // document and the error is raised.
  void Parse();

 private:
  struct Frame {
    TMyXMLElement* element;
    std::size_t firstKid;  // its children wait in kids_ from here until its end
  };
  // An attribute of the start tag being read: its entry in the scratch entries, its name in
  // the text, and the first eight bytes of the name as a number that orders like the name.
  struct PendingAttr {
    std::uint64_t key;
    std::uint32_t off;
    std::uint32_t nameLen;
    const char* name;
  };
  // Working memory of a parse. The thread keeps it between parses, so that parsing a small
  // text many times allocates nothing but the tree.
  struct Scratch {
    std::vector<Frame> stack;
    std::vector<TMyXMLNode*> kids;
    std::vector<PendingAttr> attrs;
    std::unordered_map<std::string_view, std::uint32_t> attrIndex;  // for start tags with many attributes
    std::unique_ptr<char[]> entries;  // the attributes of the start tag, laid out as in the block
    std::size_t entriesCap = 0;
    std::string work;
    std::unique_ptr<detail::SortMemo> sortMemo;  // made by the first start tag to sort
    bool busy = false;                           // a parser of this thread uses it
  };

  void DocumentItem();
  void ContentItem();
  void ElementItem(TMyXMLNode* parent);
  void ReadAttributes();
  void EndTag();
  void TextItem(TMyXMLNode* parent);
  void MarkupItem(TMyXMLNode* parent);
  void DocTypeItem(TMyXMLNode* parent);
  void ProcessingInstructionItem();

  // A node of the kind from the spare list or new, held until it is linked.
  template <class T>
  auto Blank(NodeType kind);
  inline bool SkipBlankRun() noexcept;
  inline void MakeRoom(TMyXMLNode* parent);
  inline void Link(TMyXMLNode* node, TMyXMLNode* parent) noexcept;
  inline std::uint8_t NewFlags(bool raw) const noexcept;
  template <class T>
  void* NodeMemory();
  // Links a held node under parent (the node is freed when there is no room for it).
  template <class Held>
  void Attach(Held node, TMyXMLNode* parent);
  void EndElement();
  void BuildChildren(const Frame& f);
  void BuildAttributes(TMyXMLElement* element);
  // The positions of the pending attributes in name order (stable): the remembered order of the
  // same name sequence, or nullptr when they were sorted into `order`.
  const std::uint8_t* SortPending(std::uint32_t* order);
  void Flush() noexcept;
  // Makes room for `bytes` more bytes of entries after the first `keep` (with slack for 16-byte
  // stores); returns the entries, which may have moved.
  char* EntryRoom(std::size_t keep, std::size_t bytes) {
    if (keep + bytes + kEntrySlack <= s_.entriesCap) return s_.entries.get();
    return GrowEntries(keep, bytes);
  }
  char* GrowEntries(std::size_t keep, std::size_t bytes);
  static constexpr std::size_t kEntrySlack = 64;  // room for 16-byte stores past the end of an entry

  TMyXMLDocument* doc_;
  bool preserve_;
  bool keep_;
  bool sortAttributes_;
  detail::ArenaState* arena_ = nullptr;
  static thread_local Scratch tScratch;
  std::unique_ptr<Scratch> own_;  // used while another parser of the thread holds its scratch
  Scratch& s_;
  std::vector<Frame>& stack_ = s_.stack;
  std::vector<TMyXMLNode*>& kids_ = s_.kids;
  std::string& work_ = s_.work;
  std::size_t attrCount_ = 0;    // attributes of the start tag being read, the first in s_.attrs
  std::size_t entriesUsed_ = 0;  // bytes of entries of the start tag being read
  bool entriesDense_ = true;     // no repeated name: the entries are the block's, in order
  TMyXMLElement* pendingElement_ = nullptr;
};

}  // namespace rudoz::xml
