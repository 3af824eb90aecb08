#pragma once
// TMyXMLNodeList: the model's ordered node list, owning its nodes or not, sorted or not.
#include <cstdint>
#include <memory>
#include <string_view>

#include "xml/detail.h"
#include "xml/types.h"

namespace rudoz::xml {

class TMyXMLNode;

// An ordered list of nodes that owns them or not, sorted by name or not. Eight bytes.
class TMyXMLNodeList {
 public:
  explicit TMyXMLNodeList(bool ownsNodes = true, bool sorted = false) noexcept
      : bits_((ownsNodes ? kOwning : 0u) | (sorted ? kSorted : 0u)) {}
  ~TMyXMLNodeList() {
    if (bits_ & ~kFlagMask) DestroyAll();
  }
  TMyXMLNodeList(const TMyXMLNodeList&) = delete;
  TMyXMLNodeList& operator=(const TMyXMLNodeList&) = delete;
  TMyXMLNodeList(TMyXMLNodeList&& other) noexcept : bits_(other.bits_) { other.bits_ &= kOwning | kSorted; }
  TMyXMLNodeList& operator=(TMyXMLNodeList&& other) noexcept;

  // Appends (unsorted) or puts the node at its sorted place. Returns its position, or -1 when a
  // sorted list already holds a node of that name (nothing is added; the caller keeps the node).
  // An owning list takes the node over: it must not sit in another owning list, and it leaves
  // the orphan registry.
  int Add(TMyXMLNode* node);
  // Inserts at a position (0..Count()); a sorted list raises code 32.
  void Insert(int position, TMyXMLNode* node);
  // Removes the node at a position and frees it when the list owns it.
  void Delete(int position);
  // Removes the node without freeing it. An owning list hands it to the caller; a list that
  // does not own its nodes returns an empty pointer (it never owned the node).
  std::unique_ptr<TMyXMLNode> Extract(TMyXMLNode* node);
  // Removes (and, when owning, frees) every node.
  void Clear();

  int Count() const noexcept;
  // The node at a position, or nullptr when out of range.
  TMyXMLNode* Item(int position) const noexcept;
  TMyXMLNode* operator[](int position) const noexcept { return Item(position); }
  // Position of a node, or -1.
  int IndexOf(const TMyXMLNode* node) const noexcept;
  // First node whose name equals name exactly (sorted lists search by halving), or nullptr.
  TMyXMLNode* Find(std::string_view name) const noexcept;
  bool Sorted() const noexcept { return (bits_ & kSorted) != 0; }
  // Turning sorting on sorts the present nodes by name (ordinal, case-sensitive).
  void SetSorted(bool sorted);
  bool OwnsNodes() const noexcept { return (bits_ & kOwning) != 0; }

  TMyXMLNode* const* begin() const noexcept;
  TMyXMLNode* const* end() const noexcept;

 private:
  friend struct detail::Impl;
  void DestroyAll() noexcept;
  static constexpr std::uintptr_t kOwning = 1;
  static constexpr std::uintptr_t kSorted = 2;
  static constexpr std::uintptr_t kCompact = 4;  // holds an element's compact attribute block
  static constexpr std::uintptr_t kFlagMask = 7;
  std::uintptr_t bits_;
};

}  // namespace rudoz::xml
