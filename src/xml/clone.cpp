// CloneNode: copies of nodes and subtrees (no recursion).
#include <memory>
#include <utility>
#include <vector>

#include "xml/internal.h"

namespace rudoz::xml {
namespace detail {

TMyXMLNode* Impl::CloneShallow(const TMyXMLNode& src) {
  std::unique_ptr<TMyXMLNode> c;
  switch (src.type_) {
    case ntElement: {
      auto e = std::make_unique<TMyXMLElement>(src.Name());
      SetOwner(*e, src.owner_);
      const auto& se = static_cast<const TMyXMLElement&>(src);
      if (const AttrBlock* a = Compact(se.attrs_)) {
        for (std::uint32_t i = 0; i < a->count; ++i) {
          const std::string_view v = a->Value(i);
          e->SetAttribute(a->Name(i), (a->flags & kAttrRaw) ? UnescapeXMLText(v) : std::string(v));
        }
      } else {
        for (const TMyXMLNode* an : se.attrs_) e->SetAttribute(an->Name(), an->GetText());
      }
      c = std::move(e);
      break;
    }
    case ntText:
      c = std::make_unique<TMyXMLText>(src.GetText());
      break;
    case ntComment:
      c = std::make_unique<TMyXMLComment>(src.GetText());
      break;
    case ntCData:
      c = std::make_unique<TMyXMLCDATASection>(src.GetText());
      break;
    case ntProcessingInstruction:
      c = std::make_unique<TMyXMLProcessingInstruction>(src.Name(), src.GetText());
      break;
    case ntAttribute:
      c = std::make_unique<TMyXMLAttribute>(src.Name(), src.GetText());
      break;
    case ntDocType:
      c = std::make_unique<TMyXMLDocumentType>(src.Name());
      break;
    default:
      c = std::make_unique<TMyXMLNode>(src.Name());
      break;
  }
  SetOwner(*c, src.owner_);
  c->parent_ = src.parent_;  // a reference only: the clone is in no child list
  return c.release();
}

TMyXMLNode* Impl::CloneDeep(const TMyXMLNode& src) {
  std::unique_ptr<TMyXMLNode> root(CloneShallow(src));
  std::vector<std::pair<const TMyXMLNode*, TMyXMLNode*>> todo{{&src, root.get()}};
  while (!todo.empty()) {
    auto [s, c] = todo.back();
    todo.pop_back();
    for (const TMyXMLNode* sc : s->children_) {
      // AppendChild without its checks: the copy has the kinds of the original and is new,
      // so neither an unsupported kind nor a cycle can come up.
      std::unique_ptr<TMyXMLNode> cc(CloneShallow(*sc));
      TMyXMLNode* raw = cc.get();
      todo.reserve(todo.size() + 1);
      Reserve(c->children_, static_cast<std::uint32_t>(c->children_.Count()) + 1);
      raw->parent_ = c;
      raw->level_ = c->level_ + 1;
      PushUnchecked(c->children_, cc.release());
      raw->flags_ |= kOwned | kAttached;
      c->Touch();
      todo.emplace_back(sc, raw);
    }
  }
  return root.release();
}

}  // namespace detail

}  // namespace rudoz::xml
