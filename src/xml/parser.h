#pragma once
// The parser: one pass over the whole text, with an explicit stack of open elements.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xml/my_xml.h"

namespace rudoz::xml {
namespace detail {
struct ArenaState;
}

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
  struct PendingAttr {
    std::string_view name;
    const char* src;  // the value in the text, or nullptr when it is in vbuf_
    std::uint32_t off;
    std::uint32_t len;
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
  void Flush() noexcept;
  std::string_view PendingValue(const PendingAttr& a) const noexcept {
    return a.src != nullptr ? std::string_view(a.src, a.len) : std::string_view(vbuf_.data() + a.off, a.len);
  }

  TMyXMLDocument* doc_;
  bool preserve_;
  bool keep_;
  bool sortAttributes_;
  detail::ArenaState* arena_ = nullptr;
  std::vector<Frame> stack_;
  std::vector<TMyXMLNode*> kids_;
  std::vector<PendingAttr> attrs_;
  std::unordered_map<std::string_view, std::uint32_t> attrIndex_;
  std::string vbuf_;
  std::string scratch_;
  std::string work_;
  TMyXMLElement* pendingElement_ = nullptr;
};

}  // namespace rudoz::xml
