// The orphan registry, CoMyXMLDocument and LoadXMLDocument.
#include <mutex>
#include <unordered_set>

#include "xml/internal.h"

namespace rudoz::xml {

using detail::Impl;

// The mutex guards the set of registered nodes. State is made on the first Register.
struct TOrphanRegistry::State {
  mutable std::mutex m;
  std::unordered_set<TMyXMLNode*> nodes;
};

// Registered nodes are freed before the state that lists them.
TOrphanRegistry::~TOrphanRegistry() {
  FreeAll();
  delete state_;
  state_ = nullptr;
}

std::size_t TOrphanRegistry::Count() const {
  if (state_ == nullptr) return 0;
  std::lock_guard<std::mutex> g(state_->m);
  return state_->nodes.size();
}

bool TOrphanRegistry::Contains(const TMyXMLNode* node) const {
  if (state_ == nullptr) return false;
  std::lock_guard<std::mutex> g(state_->m);
  return state_->nodes.count(const_cast<TMyXMLNode*>(node)) != 0;
}

// Takes one node at a time under the lock and deletes it after the lock is released, so the
// destructor runs without holding the mutex. Clearing kInRegistry first keeps the destructor from
// unregistering the node again.
void TOrphanRegistry::FreeAll() {
  if (state_ == nullptr) return;
  for (;;) {
    TMyXMLNode* n;
    {
      std::lock_guard<std::mutex> g(state_->m);
      if (state_->nodes.empty()) return;
      n = *state_->nodes.begin();
      state_->nodes.erase(state_->nodes.begin());
    }
    Impl::Flags(*n) &= static_cast<std::uint8_t>(~Impl::kInRegistry);
    delete n;
  }
}

void TOrphanRegistry::Register(TMyXMLNode* node) {
  // The state is made lazily, so a registry that never registered anything has no mutex to lock.
  if (state_ == nullptr) state_ = new State;
  std::lock_guard<std::mutex> g(state_->m);
  state_->nodes.insert(node);
  Impl::Flags(*node) |= Impl::kInRegistry;
}

void TOrphanRegistry::Unregister(TMyXMLNode* node) noexcept {
  // The flag is cleared even when the registry has no state.
  Impl::Flags(*node) &= static_cast<std::uint8_t>(~Impl::kInRegistry);
  if (state_ == nullptr) return;
  std::lock_guard<std::mutex> g(state_->m);
  state_->nodes.erase(node);
}

TOrphanRegistry& OrphanRegistry() {
  // One registry per process, made on first use and destroyed at program end, when its destructor
  // frees what is left.
  static TOrphanRegistry registry;
  return registry;
}

TMyXMLDocument* CoMyXMLDocument::Create() {
  // make_unique frees the document if Register throws; otherwise the registry holds it until it is
  // inserted or deleted.
  auto d = std::make_unique<TMyXMLDocument>();
  Impl::Register(*d);
  return d.release();
}

TMyXMLDocument* LoadXMLDocument(std::string_view text) {
  TMyXMLDocument* d = CoMyXMLDocument::Create();
  d->LoadXML(text);
  return d;
}

}  // namespace rudoz::xml
