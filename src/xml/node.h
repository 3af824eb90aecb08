#pragma once
// TMyXMLNode: the base of every node, with the virtual operations in their slot order.
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "xml/detail.h"
#include "xml/node_list.h"
#include "xml/types.h"

namespace rudoz::xml {

class TMyXMLDocument;
class TMyXMLParser;

class TMyXMLNode {
 public:
  // Slot 9 (Create): name, type 0, an empty owning child list, level 0.
  explicit TMyXMLNode(std::string_view name);

  // The virtual operations, in slot order (slot 7 has no behaviour and is left out; slot 9 is
  // the constructor).
  virtual void WriteXML(std::string& stream, TMyXMLWriteOptions options) const;  // 0
  virtual void WriteText(std::string& stream) const;                             // 1
  virtual bool CanHaveChild(const TMyXMLNode* node) const;                       // 2
  virtual std::string GetText() const;                                           // 3
  virtual void SetText(std::string_view text);                                   // 4
  virtual std::optional<std::string> GetNodeValue() const;                       // 5
  virtual void SetNodeValue(const std::optional<std::string>& value);            // 6
  virtual TMyXMLNodeList* GetAttributes();                                       // 8
  virtual TMyXMLNode* AppendChild(TMyXMLNode* node);                             // 10
  virtual std::unique_ptr<TMyXMLNode> ReplaceChild(TMyXMLNode* newChild,
                                                   TMyXMLNode* oldChild);        // 11
  virtual std::unique_ptr<TMyXMLNode> RemoveChild(TMyXMLNode* node);             // 12
  virtual TMyXMLNode* InsertChild(int position, TMyXMLNode* node);               // 13
  virtual TMyXMLNode* InsertBefore(TMyXMLNode* newChild, TMyXMLNode* refChild);  // 14
  virtual std::string GetXML() const;                                            // 15
  virtual std::string GetCanonicalXML(bool withComments) const;                  // 16
  virtual std::string GetInnerXML() const;                                       // 17
  virtual TMyXMLNode* CloneNode(bool deep) const;                                // 18
  virtual void ClearChildren();                                                  // 19
  virtual ~TMyXMLNode();

  // Frees nodes of either origin (ordinary heap or the parser's arena).
  static void operator delete(TMyXMLNode* node, std::destroying_delete_t) noexcept;

  // unique_ptr forms of the inserting operations: the node is released only on success.
  template <class T>
  T* AppendChild(std::unique_ptr<T>&& node) {
    T* raw = node.get();
    AppendChild(static_cast<TMyXMLNode*>(raw));
    node.release();
    return raw;
  }
  template <class T>
  T* InsertChild(int position, std::unique_ptr<T>&& node) {
    T* raw = node.get();
    InsertChild(position, static_cast<TMyXMLNode*>(raw));
    node.release();
    return raw;
  }
  template <class T>
  T* InsertBefore(std::unique_ptr<T>&& newChild, TMyXMLNode* refChild) {
    T* raw = newChild.get();
    InsertBefore(static_cast<TMyXMLNode*>(raw), refChild);
    newChild.release();
    return raw;
  }
  template <class T>
  std::unique_ptr<TMyXMLNode> ReplaceChild(std::unique_ptr<T>&& newChild, TMyXMLNode* oldChild) {
    auto old = ReplaceChild(static_cast<TMyXMLNode*>(newChild.get()), oldChild);
    newChild.release();
    return old;
  }

  // Fields.
  std::string_view Name() const noexcept { return name_.View(); }
  NodeType Type() const noexcept { return type_; }
  std::string_view TypeName() const noexcept { return NodeTypeNames[type_]; }
  TMyXMLDocument* OwnerDocument() const noexcept { return owner_ == nullptr ? nullptr : owner_->doc; }
  TMyXMLNode* ParentNode() const noexcept { return parent_; }
  const TMyXMLNodeList& ChildNodes() const noexcept { return children_; }
  std::int32_t Level() const noexcept { return level_; }
  bool InOrphanRegistry() const noexcept { return (flags_ & kInRegistry) != 0; }
  bool RawValue() const noexcept { return (flags_ & kRaw) != 0; }

  // Non-virtual operations.
  TMyXMLNode* FindChild(std::string_view name) const noexcept { return children_.Find(name); }
  TMyXMLNode* ChildAt(int position) const noexcept { return children_.Item(position); }
  int ChildCount() const noexcept { return children_.Count(); }
  TMyXMLNode* NextSibling() const noexcept;
  bool HasChildNodes() const noexcept { return children_.Count() > 0; }

 protected:
  TMyXMLNode(std::string_view name, NodeType type);
  // The parser's constructor: every field given, the name block taken over.
  TMyXMLNode(detail::ParsedTag, NodeType type, std::uint32_t* name, detail::DocHandle* owner, TMyXMLNode* parent,
             std::int32_t level, std::uint8_t flags) noexcept;
  TMyXMLNode(const TMyXMLNode&) = delete;
  TMyXMLNode& operator=(const TMyXMLNode&) = delete;
  // Sets the owner document's Modified (when the node has a live owner document).
  void Touch() const noexcept;

 private:
  friend struct detail::Impl;
  friend class TMyXMLNodeList;
  friend class TMyXMLDocument;
  friend class TMyXMLParser;

  static constexpr std::uint8_t kInRegistry = 1;  // owned by the orphan registry
  static constexpr std::uint8_t kRaw = 2;         // value kept with its references undecoded
  static constexpr std::uint8_t kArena = 4;       // memory from the parser's arena
  static constexpr std::uint8_t kOwned = 8;       // sits in an owning node list
  static constexpr std::uint8_t kAttached = 16;   // sits in parent_'s child list

  detail::XStr name_;
  detail::DocHandle* owner_ = nullptr;
  TMyXMLNode* parent_ = nullptr;
  TMyXMLNodeList children_{true, false};
  std::int32_t level_ = 0;
  std::uint8_t type_ = 0;
  std::uint8_t flags_ = 0;
};

}  // namespace rudoz::xml
