#pragma once
// TMyXMLDocument with its spare-node cache (TMyXMLCache) and factory operations.
#include <memory>
#include <string>
#include <string_view>

#include "xml/character_nodes.h"
#include "xml/element.h"
#include "xml/node.h"

namespace rudoz::xml {

// Spare nodes for the document's factory, one owning list per kind (element, processing
// instruction, comment, text, attribute, CDATA, document type).
class TMyXMLCache {
 public:
  TMyXMLCache() = default;
  TMyXMLCache(const TMyXMLCache&) = delete;
  TMyXMLCache& operator=(const TMyXMLCache&) = delete;
  // Number of spare nodes of a kind (0 for kinds without a list).
  int Count(NodeType kind) const noexcept;
  int Total() const noexcept;
  void Clear();

 private:
  friend struct detail::Impl;
  friend class TMyXMLDocument;
  friend class TMyXMLParser;
  static constexpr int Slot(NodeType kind) noexcept {
    switch (kind) {
      case ntElement:
        return 0;
      case ntProcessingInstruction:
        return 1;
      case ntComment:
        return 2;
      case ntText:
        return 3;
      case ntAttribute:
        return 4;
      case ntCData:
        return 5;
      case ntDocType:
        return 6;
      default:
        return -1;
    }
  }
  // The last spare node of the kind, taken out of the list, or nullptr.
  TMyXMLNode* Take(NodeType kind) noexcept;
  // Keeps a detached, emptied node.
  void Put(TMyXMLNode* node);
  TMyXMLNodeList lists_[7];
};

class TMyXMLDocument final : public TMyXMLNode {
 public:
  // A new empty document, not registered (see CoMyXMLDocument).
  TMyXMLDocument();
  ~TMyXMLDocument() override;

  void WriteXML(std::string& stream, TMyXMLWriteOptions options) const override;
  bool CanHaveChild(const TMyXMLNode* node) const override;
  void SetText(std::string_view text) override;  // raises code 0
  TMyXMLNodeList* GetAttributes() override;      // those of the document element
  TMyXMLNode* AppendChild(TMyXMLNode* node) override;
  std::unique_ptr<TMyXMLNode> RemoveChild(TMyXMLNode* node) override;
  TMyXMLNode* InsertChild(int position, TMyXMLNode* node) override;
  std::string GetXML() const override;                            // the cached text, regenerated when Modified
  std::string GetCanonicalXML(bool withComments) const override;  // UTF-8
  TMyXMLNode* CloneNode(bool deep) const override;
  void ClearChildren() override;  // Clear
  using TMyXMLNode::AppendChild;
  using TMyXMLNode::InsertChild;

  // Empties the document (recycling the nodes when RecycleNodes is on).
  void Clear();
  // Clears, then parses; false for an empty text or any error (ParseError() tells which).
  bool LoadXML(std::string_view text);
  // Parses into the document as it is; raises on error after filling ParseError().
  void ParseXML(std::string_view text);

  // Factory operations: nodes owned by this document, inserted nowhere.
  std::unique_ptr<TMyXMLAttribute> CreateAttribute(std::string_view name);
  std::unique_ptr<TMyXMLCDATASection> CreateCDATASection(std::string_view text);
  std::unique_ptr<TMyXMLComment> CreateComment(std::string_view text);
  std::unique_ptr<TMyXMLDocumentType> CreateDocumentType(std::string_view name, std::string_view content = {});
  std::unique_ptr<TMyXMLElement> CreateElement(std::string_view name);
  std::unique_ptr<TMyXMLProcessingInstruction> CreateProcessingInstruction(std::string_view target,
                                                                           std::string_view data);
  std::unique_ptr<TMyXMLText> CreateTextNode(std::string_view text);

  TMyXMLElement* DocumentElement() const noexcept { return documentElement_; }
  TMyXMLDocumentType* DocumentType() const noexcept { return docType_; }
  const TMyXMLParseError& ParseError() const noexcept { return parseError_; }
  const TMyXMLCache& Cache() const noexcept { return cache_; }

  bool Modified() const noexcept { return modified_; }
  void SetModified(bool value) noexcept { modified_ = value; }
  bool PreserveWhiteSpace() const noexcept { return preserveWhiteSpace_; }
  void SetPreserveWhiteSpace(bool value) noexcept { preserveWhiteSpace_ = value; }
  bool KeepEntities() const noexcept { return RawValue(); }
  void SetKeepEntities(bool value) noexcept;
  bool RecycleNodes() const noexcept { return recycleNodes_; }
  void SetRecycleNodes(bool value) noexcept { recycleNodes_ = value; }
  bool SortAttributes() const noexcept { return sortAttributes_; }
  void SetSortAttributes(bool value) noexcept { sortAttributes_ = value; }
  bool PrettyPrint() const noexcept { return prettyPrint_; }
  void SetPrettyPrint(bool value) noexcept { prettyPrint_ = value; }

 private:
  friend struct detail::Impl;
  friend class TMyXMLParser;
  friend class TMyXMLNode;

  TMyXMLElement* documentElement_ = nullptr;
  TMyXMLDocumentType* docType_ = nullptr;
  mutable std::string xml_;
  mutable bool modified_ = false;
  bool preserveWhiteSpace_ = false;
  TMyXMLParseError parseError_;
  TMyXMLCache cache_;
  bool recycleNodes_ = false;
  bool sortAttributes_ = true;
  bool prettyPrint_ = false;
};

}  // namespace rudoz::xml
