#pragma once
// The orphan registry, the document factory CoMyXMLDocument and LoadXMLDocument.
#include <cstddef>
#include <string_view>

#include "xml/document.h"

namespace rudoz::xml {

// The process-wide list that owns documents made by CoMyXMLDocument::Create and nodes made by
// CloneNode until they are inserted under a parent or destroyed; it frees the rest when the
// program ends.
class TOrphanRegistry {
 public:
  TOrphanRegistry() = default;
  ~TOrphanRegistry();
  TOrphanRegistry(const TOrphanRegistry&) = delete;
  TOrphanRegistry& operator=(const TOrphanRegistry&) = delete;
  std::size_t Count() const;
  bool Contains(const TMyXMLNode* node) const;
  // Frees every registered node now.
  void FreeAll();

 private:
  friend struct detail::Impl;
  void Register(TMyXMLNode* node);
  void Unregister(TMyXMLNode* node) noexcept;
  struct State;
  State* state_ = nullptr;
};

TOrphanRegistry& OrphanRegistry();

struct CoMyXMLDocument {
  // A new empty document, owned by the orphan registry until the caller deletes it.
  static TMyXMLDocument* Create();
};

// CoMyXMLDocument::Create, then LoadXML (its result ignored). The caller frees the document.
TMyXMLDocument* LoadXMLDocument(std::string_view text);

}  // namespace rudoz::xml
