// The character node classes.
#include <string>

#include "xml/internal.h"

namespace rudoz::xml {
namespace detail {

namespace {

// Laid out like a string block from detail.h, with a 32-bit length word and the bytes right after
// it at offset 4. A pointer to len can therefore stand in as a block. alignas(4) keeps that word
// aligned.
struct alignas(4) StaticName {
  std::uint32_t len;
  char text[12];
};
// The length bits hold 5 and bit 30 (kStrStatic) is set. ReleaseStrBlock therefore never frees
// this block, and View() reads exactly the 5 bytes "#text".
constexpr StaticName kTextNameBlock{5 | kStrStatic, "#text"};
constexpr StaticName kCommentNameBlock{8 | kStrStatic, "#comment"};
constexpr StaticName kCDataNameBlock{6 | kStrStatic, "#cdata"};

}  // namespace

// These pointers point at the length word, not the text, because XStr treats the length word as
// the start of a block.
const std::uint32_t* const kTextName = &kTextNameBlock.len;
const std::uint32_t* const kCommentName = &kCommentNameBlock.len;
const std::uint32_t* const kCDataName = &kCDataNameBlock.len;

}  // namespace detail

using detail::Impl;

// =============================================================================================
// Character nodes

std::string TMyXMLCharacterNode::GetText() const { return std::string(value_.View()); }

// Stores a heap copy of the text and clears kRaw, so from now on the value counts as plain text.
// GetText of text and attribute nodes then returns it without unescaping.
void TMyXMLCharacterNode::SetText(std::string_view text) {
  value_.Assign(text);
  Impl::Flags(*this) &= static_cast<std::uint8_t>(~Impl::kRaw);
}

// Every text node shares the one static "#text" name block. Its static bit keeps it from being
// freed with any node.
TMyXMLText::TMyXMLText(std::string_view text) : TMyXMLCharacterNode({}, ntText) {
  Impl::NameStr(*this).Adopt(const_cast<std::uint32_t*>(detail::kTextName));
  Impl::Value(*this).Assign(text);
}

// With kRaw set, the value is stored as it appeared in the source, entities still encoded, so it
// is decoded on each read.
std::string TMyXMLText::GetText() const {
  if (RawValue()) return UnescapeXMLText(Value());
  return std::string(Value());
}

TMyXMLComment::TMyXMLComment(std::string_view text) : TMyXMLCharacterNode({}, ntComment) {
  Impl::NameStr(*this).Adopt(const_cast<std::uint32_t*>(detail::kCommentName));
  Impl::Value(*this).Assign(text);
}

// Only the name is kept. GetText and SetText below ignore content.
TMyXMLDocumentType::TMyXMLDocumentType(std::string_view name) : TMyXMLCharacterNode(name, ntDocType) {}

std::string TMyXMLDocumentType::GetText() const { return std::string(); }

void TMyXMLDocumentType::SetText(std::string_view) {}

TMyXMLCDATASection::TMyXMLCDATASection(std::string_view text) : TMyXMLCharacterNode({}, ntCData) {
  Impl::NameStr(*this).Adopt(const_cast<std::uint32_t*>(detail::kCDataName));
  Impl::Value(*this).Assign(text);
}

// The target becomes the node's name and the data its value.
TMyXMLProcessingInstruction::TMyXMLProcessingInstruction(std::string_view target, std::string_view data)
    : TMyXMLCharacterNode(target, ntProcessingInstruction) {
  Impl::Value(*this).Assign(data);
}

TMyXMLAttribute::TMyXMLAttribute(std::string_view name, std::string_view value)
    : TMyXMLCharacterNode(name, ntAttribute) {
  Impl::Value(*this).Assign(value);
}

// Decodes exactly as TMyXMLText::GetText does: a raw value comes back unescaped, a plain value as
// stored.
std::string TMyXMLAttribute::GetText() const {
  if (RawValue()) return UnescapeXMLText(Value());
  return std::string(Value());
}

}  // namespace rudoz::xml
