/*
 * Declares the nodes that carry one string value besides their name: text, comment, document type,
 * CDATA section, processing instruction and attribute. TMyXMLCharacterNode keeps that value in an
 * XStr and serves GetText and SetText from it. Text and attribute nodes decode an entity-encoded
 * value on read, and the document type discards any content. Public constructors copy their
 * strings to the heap, while the parser-only constructors take ready-made string blocks together
 * with owner, parent, level and flags.
 */
#pragma once
// The character nodes: text, comment, document type, CDATA section, processing instruction, attribute.
#include <string>
#include <string_view>

#include "xml/node.h"

namespace rudoz::xml {

// Shared base of the value-carrying nodes. It owns one XStr for the value next to the name held by
// TMyXMLNode.
class TMyXMLCharacterNode : public TMyXMLNode {
 public:
  std::string GetText() const override;
  void SetText(std::string_view text) override;
  // The value as stored (still encoded when RawValue()).
  std::string_view Value() const noexcept { return value_.View(); }

 protected:
  // The name is passed on to TMyXMLNode. The value starts empty and is filled in by each subclass
  // constructor.
  TMyXMLCharacterNode(std::string_view name, NodeType type) : TMyXMLNode(name, type) {}
  // Parser path. value_ takes over the given block as is, with no copy, so the XStr releases it on
  // destruction unless the block is marked static.
  TMyXMLCharacterNode(detail::ParsedTag tag, NodeType type, std::uint32_t* name, std::uint32_t* value,
                      detail::DocHandle* owner, TMyXMLNode* parent, std::int32_t level, std::uint8_t flags) noexcept
      : TMyXMLNode(tag, type, name, owner, parent, level, flags), value_(value) {}

 private:
  friend struct detail::Impl;
  friend class TMyXMLParser;
  // Null for an empty value. The block may come from the heap, the arena or a static table.
  detail::XStr value_;
};

class TMyXMLText final : public TMyXMLCharacterNode {
 public:
  explicit TMyXMLText(std::string_view text = {});
  void WriteXML(std::string& stream, TMyXMLWriteOptions options) const override;
  std::string GetText() const override;

 private:
  friend class TMyXMLParser;
  // Reachable only by TMyXMLParser. It hands over a value block it has already built, along with
  // the node's position in the tree.
  TMyXMLText(detail::ParsedTag tag, std::uint32_t* value, detail::DocHandle* owner, TMyXMLNode* parent,
             std::int32_t level, std::uint8_t flags) noexcept;
};

class TMyXMLComment final : public TMyXMLCharacterNode {
 public:
  explicit TMyXMLComment(std::string_view text = {});
  void WriteXML(std::string& stream, TMyXMLWriteOptions options) const override;
};

class TMyXMLDocumentType final : public TMyXMLCharacterNode {
 public:
  explicit TMyXMLDocumentType(std::string_view name);
  void WriteXML(std::string& stream, TMyXMLWriteOptions options) const override;
  std::string GetText() const override;          // always empty
  void SetText(std::string_view text) override;  // does nothing: the content is not kept
};

class TMyXMLCDATASection final : public TMyXMLCharacterNode {
 public:
  explicit TMyXMLCDATASection(std::string_view text = {});
  void WriteXML(std::string& stream, TMyXMLWriteOptions options) const override;
};

class TMyXMLProcessingInstruction final : public TMyXMLCharacterNode {
 public:
  // With the default empty data the node holds no value block at all.
  TMyXMLProcessingInstruction(std::string_view target, std::string_view data = {});
  void WriteXML(std::string& stream, TMyXMLWriteOptions options) const override;
};

class TMyXMLAttribute final : public TMyXMLCharacterNode {
 public:
  explicit TMyXMLAttribute(std::string_view name, std::string_view value = {});
  void WriteXML(std::string& stream, TMyXMLWriteOptions options) const override;
  std::string GetText() const override;
};

}  // namespace rudoz::xml
