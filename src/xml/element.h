#pragma once
// TMyXMLElement: an element with its attribute list.
#include <string>
#include <string_view>

#include "xml/character_nodes.h"
#include "xml/node.h"

namespace rudoz::xml {

class TMyXMLElement final : public TMyXMLNode {
 public:
  explicit TMyXMLElement(std::string_view name);
  ~TMyXMLElement() override;

  void WriteXML(std::string& stream, TMyXMLWriteOptions options) const override;
  void SetText(std::string_view text) override;
  TMyXMLNodeList* GetAttributes() override;
  TMyXMLNode* CloneNode(bool deep) const override;
  void ClearChildren() override;

  TMyXMLAttribute* GetAttributeNode(std::string_view name);
  TMyXMLAttribute* GetOrCreateAttributeNode(std::string_view name);
  // The attribute's GetText, or "" when there is no such attribute.
  std::string GetAttribute(std::string_view name) const;
  void SetAttribute(std::string_view name, std::string_view value);
  bool HasAttribute(std::string_view name) const noexcept;
  int AttributeCount() const noexcept;

 private:
  friend struct detail::Impl;
  friend class TMyXMLParser;
  TMyXMLElement(detail::ParsedTag tag, std::uint32_t* name, detail::DocHandle* owner, TMyXMLNode* parent,
                std::int32_t level, std::uint8_t flags) noexcept;
  // Attribute nodes, sorted by name after parsing (when SortAttributes is on). Elements made by
  // the parser keep their attributes in one compact block until a node-level operation needs
  // the attribute nodes themselves; every operation sees the same list either way.
  mutable TMyXMLNodeList attrs_{true, true};
};

}  // namespace rudoz::xml
