// WriteXML of every node class and WriteText. Elements write their subtree with an
// explicit stack, so deep trees do not recurse.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "xml/internal.h"

namespace rudoz::xml {
namespace detail {
namespace {

constexpr std::string_view kCRLF = "\r\n";

// Four spaces per level; level 0 or a negative level writes nothing.
void Indent(std::string& out, std::int32_t level) {
  if (level > 0) out.append(static_cast<std::size_t>(level) * 4, ' ');
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case is folded for ASCII A-Z only; all other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// True when "xmlns" occurs anywhere in any case, e.g. "xmlns", "xmlns:a" or "a:XMLNS".
bool ContainsXmlnsNoCase(std::string_view s) {
  if (s.size() < 5) return false;
  for (std::size_t i = 0; i + 5 <= s.size(); ++i)
    if (EqualsNoCase(s.substr(i, 5), "xmlns")) return true;
  return false;
}

std::string LowerCopy(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}

struct AttrView {
  std::string_view name;
  std::string_view value;  // as stored
};

// The attributes of an element as (name, stored value) pairs, in list order.
template <class F>
void ForEachAttr(const TMyXMLElement& e, F f) {
  // A compact block yields names and values by index; a node list is walked with non-attribute
  // nodes skipped.
  const TMyXMLNodeList& l = Impl::Attrs(e);
  if (const AttrBlock* a = Impl::Compact(l)) {
    for (std::uint32_t i = 0; i < a->count; ++i) f(AttrView{a->Name(i), a->Value(i)});
  } else {
    for (const TMyXMLNode* n : l)
      if (n->Type() == ntAttribute) f(AttrView{n->Name(), static_cast<const TMyXMLAttribute*>(n)->Value()});
  }
}

// Namespace declarations of the ancestors of the element being written, for the canonical
// rule "dropped when an ancestor element has an attribute of the same name whose value is
// equal ignoring case".
class NsScope {
 public:
  // Pop must follow Push of the same element so the counts return to zero; entries are never
  // erased, which is why HasName checks total > 0.
  void Push(const TMyXMLElement& e) { Change(e, 1); }
  void Pop(const TMyXMLElement& e) { Change(e, -1); }
  bool HasName(std::string_view name) const {
    auto it = names_.find(std::string(name));
    return it != names_.end() && it->second.total > 0;
  }
  bool HasValue(std::string_view name, std::string_view value) const {
    auto it = names_.find(std::string(name));
    if (it == names_.end()) return false;
    // Values are lowered both when counted and when looked up, so the comparison ignores case.
    auto v = it->second.values.find(LowerCopy(value));
    return v != it->second.values.end() && v->second > 0;
  }

 private:
  struct Entry {
    int total = 0;
    std::unordered_map<std::string, int> values;
  };
  // The key is the attribute name as written, case kept, while its value is stored lowered.
  void Change(const TMyXMLElement& e, int d) {
    ForEachAttr(e, [&](AttrView a) {
      if (!ContainsXmlnsNoCase(a.name)) return;
      Entry& en = names_[std::string(a.name)];
      en.total += d;
      en.values[LowerCopy(a.value)] += d;
    });
  }
  std::unordered_map<std::string, Entry> names_;
};

struct CanonAttr {
  std::string_view name, value, prefix, rest;
  bool ns;
};

void WriteCanonicalAttributes(std::string& out, const TMyXMLElement& e, const NsScope& scope) {
  std::vector<CanonAttr> list;
  ForEachAttr(e, [&](AttrView a) {
    CanonAttr c{a.name, a.value, {}, a.name, false};
    const std::size_t colon = a.name.find(':');
    if (colon != std::string_view::npos) {
      c.prefix = a.name.substr(0, colon);
      c.rest = a.name.substr(colon + 1);
    }
    // A namespace declaration is one whose prefix or local part is "xmlns" ignoring case, e.g.
    // "xmlns" itself or "xmlns:a".
    c.ns = EqualsNoCase(c.prefix, "xmlns") || EqualsNoCase(c.rest, "xmlns");
    list.push_back(c);
  });
  // Declarations come first, then the rest by prefix and local name in byte order; the sort is
  // stable so equal keys keep list order, e.g. b:x, xmlns:z, a becomes xmlns:z, a, b:x.
  std::stable_sort(list.begin(), list.end(), [](const CanonAttr& x, const CanonAttr& y) {
    if (x.ns != y.ns) return x.ns;
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    return x.rest < y.rest;
  });
  for (const CanonAttr& a : list) {
    // The scope holds only ancestors here, because Open pushes an element after its attributes are
    // written. A bare "xmlns" with an empty value is also dropped when no ancestor declares
    // "xmlns".
    if (ContainsXmlnsNoCase(a.name)) {
      if (scope.HasValue(a.name, a.value)) continue;
      if (!scope.HasName(a.name) && a.name == "xmlns" && a.value.empty()) continue;
    }
    out += ' ';
    out.append(a.name);
    out += "=\"";
    AppendEscapedCanonicalAttr(out, a.value);
    out += '"';
  }
}

// Compact attributes are escaped directly; list nodes write themselves with childOptions, which
// lack xoContentOnly, so each writes its name="value".
void WriteAttributes(std::string& out, const TMyXMLElement& e, TMyXMLWriteOptions childOptions) {
  const TMyXMLNodeList& l = Impl::Attrs(e);
  if (const AttrBlock* a = Impl::Compact(l)) {
    for (std::uint32_t i = 0; i < a->count; ++i) {
      out += ' ';
      out.append(a->Name(i));
      out += "=\"";
      AppendEscapedXML(out, a->Value(i));
      out += '"';
    }
    return;
  }
  for (const TMyXMLNode* n : l) {
    out += ' ';
    n->WriteXML(out, childOptions);
  }
}

// Open writes a start tag and pushes a frame; Run takes the next child of the top frame, opening
// elements and letting other nodes write themselves, and pops and closes a frame once its children
// are done.
class ElementWriter {
 public:
  // Without xoContentOnly the root writes its own tags; with it only its content is written.
  // childOptions_ clears the flag so descendants always write their tags.
  ElementWriter(std::string& out, TMyXMLWriteOptions options)
      : out_(out),
        own_((options & xoContentOnly) == 0),
        indent_((options & xoIndent) != 0),
        canonical_((options & xoCanonical) != 0),
        childOptions_(options & ~xoContentOnly) {}

  void Run(const TMyXMLElement& root) {
    // The root's element ancestors are pushed first so declarations above the written subtree
    // still drop repeated ones inside it.
    if (canonical_) {
      // the ancestors of the root of this output
      for (const TMyXMLNode* p = Impl::LiveParent(root); p != nullptr; p = Impl::LiveParent(*p))
        if (p->Type() == ntElement) scope_.Push(static_cast<const TMyXMLElement&>(*p));
    }
    Open(root, own_);
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      const TMyXMLNodeList& kids = Impl::Children(*f.element);
      if (f.next < kids.Count()) {
        const TMyXMLNode* c = kids.Item(f.next++);
        if (c->Type() == ntElement) {
          Open(static_cast<const TMyXMLElement&>(*c), true);
        } else {
          c->WriteXML(out_, childOptions_);
        }
      } else {
        // The frame is copied because pop_back destroys the element f refers to.
        const Frame done = f;
        stack_.pop_back();
        Close(done);
      }
    }
  }

 private:
  struct Frame {
    const TMyXMLElement* element;
    // next is the index of the next child to write; nonText means the closing tag goes on its own
    // indented line.
    int next;
    bool own;
    bool nonText;
  };

  void Open(const TMyXMLElement& e, bool own) {
    if (indent_) Indent(out_, e.Level());
    if (own) {
      out_ += '<';
      out_.append(e.Name());
      if (canonical_) {
        WriteCanonicalAttributes(out_, e, scope_);
      } else {
        WriteAttributes(out_, e, childOptions_);
      }
    }
    // With xoIndent a childless element is written as "<a/>"; without it a frame is still pushed,
    // and Run closes it at once as "<a></a>".
    const bool hasKids = e.ChildCount() > 0;
    if (!indent_ || hasKids) {
      if (own) out_ += '>';
      bool nonText = false;
      // With xoIndent, any child that is not text puts the children on their own lines; children
      // that are all text stay inline, as in <a>hi</a>.
      if (indent_)
        for (const TMyXMLNode* c : e.ChildNodes())
          if (c->Type() != ntText) nonText = true;
      if (nonText) out_.append(kCRLF);
      // Pushed after the attributes are written, so the element's own declarations affect only its
      // descendants.
      if (canonical_) scope_.Push(e);
      stack_.push_back(Frame{&e, 0, own, nonText});
    } else {
      if (own) out_ += "/>";
      if (indent_) out_.append(kCRLF);
    }
  }

  void Close(const Frame& f) {
    // Popping here undoes the Push made in Open for the same element.
    if (canonical_) scope_.Pop(*f.element);
    if (f.nonText) Indent(out_, f.element->Level());
    if (f.own) {
      out_ += "</";
      out_.append(f.element->Name());
      out_ += '>';
    }
    if (indent_) out_.append(kCRLF);
  }

  std::string& out_;
  const bool own_, indent_, canonical_;
  const TMyXMLWriteOptions childOptions_;
  std::vector<Frame> stack_;
  NsScope scope_;
};

}  // namespace

// The walk goes depth first without a stack: when a child list is done it climbs to the parent and
// finds its place with IndexOf + 1, stopping once it is back at root. Text and CDATA values are
// joined with CRLF after each that is not the last child, so text "a", a comment, then text "b"
// gives "a\r\nb".
void Impl::WriteTextOf(const TMyXMLNode& root, std::string& out) {
  const TMyXMLNode* cur = &root;
  int i = 0;
  for (;;) {
    const TMyXMLNodeList& kids = cur->ChildNodes();
    if (i < kids.Count()) {
      const TMyXMLNode* c = kids.Item(i);
      if (c->Type() == ntElement) {
        cur = c;
        i = 0;
        continue;
      }
      if (c->Type() == ntText || c->Type() == ntCData) {
        out += c->GetText();
        if (i != kids.Count() - 1) out.append(kCRLF);
      }
      ++i;
      continue;
    }
    if (cur == &root) return;
    const TMyXMLNode* p = cur->ParentNode();
    i = p->ChildNodes().IndexOf(cur) + 1;
    cur = p;
  }
}

void Impl::WriteNode(const TMyXMLNode& n, std::string& out, TMyXMLWriteOptions options) { n.WriteXML(out, options); }

}  // namespace detail

using detail::Impl;

void TMyXMLElement::WriteXML(std::string& stream, TMyXMLWriteOptions options) const {
  detail::ElementWriter(stream, options).Run(*this);
}

// With xoContentOnly only the escaped value is written, without the name, '=' and quotes.
void TMyXMLAttribute::WriteXML(std::string& stream, TMyXMLWriteOptions options) const {
  const bool own = (options & xoContentOnly) == 0;
  if (own) {
    stream.append(Name());
    stream += "=\"";
  }
  if (options & xoCanonical) {
    detail::AppendEscapedCanonicalAttr(stream, Value());
  } else {
    detail::AppendEscapedXML(stream, Value());
  }
  if (own) stream += '"';
}

void TMyXMLText::WriteXML(std::string& stream, TMyXMLWriteOptions options) const {
  if (options & xoCanonical) {
    const std::string_view v = Value();
    // A copy is made only when the value holds CR or LF; runs of them become one LF before
    // escaping.
    if (v.find_first_of("\r\n") == std::string_view::npos) {
      detail::AppendEscapedCanonicalText(stream, v);
    } else {
      std::string n;
      detail::AppendNormalizedLineEnds(n, v);
      detail::AppendEscapedCanonicalText(stream, n);
    }
  } else {
    detail::AppendEscapedXML(stream, Value());
  }
}

void TMyXMLCDATASection::WriteXML(std::string& stream, TMyXMLWriteOptions options) const {
  const bool indent = (options & xoIndent) != 0;
  if (indent) detail::Indent(stream, Level());
  // Canonical output writes the value as escaped text with no CDATA markers.
  if (options & xoCanonical) {
    detail::AppendEscapedCanonicalText(stream, Value());
  } else {
    const bool own = (options & xoContentOnly) == 0;
    if (own) stream += "<![CDATA[";
    stream.append(Value());
    if (own) stream += "]]>";
  }
  if (indent) stream.append(detail::kCRLF);
}

void TMyXMLComment::WriteXML(std::string& stream, TMyXMLWriteOptions options) const {
  // Canonical output drops comments unless xoWithComments is set.
  if ((options & xoCanonical) && !(options & xoWithComments)) return;
  const bool indent = (options & xoIndent) != 0;
  const bool own = (options & xoContentOnly) == 0;
  if (indent) detail::Indent(stream, Level());
  if (own) stream += "<!--";
  stream.append(Value());
  if (own) stream += "-->";
  if (indent) stream.append(detail::kCRLF);
}

void TMyXMLProcessingInstruction::WriteXML(std::string& stream, TMyXMLWriteOptions options) const {
  const bool canonical = (options & xoCanonical) != 0;
  // Canonical output drops a processing instruction named "xml" in any case.
  if (canonical && detail::EqualsNoCase(Name(), "xml")) return;
  const bool indent = (options & xoIndent) != 0;
  const bool own = (options & xoContentOnly) == 0;
  if (indent) detail::Indent(stream, Level());
  if (own) {
    stream += "<?";
    stream.append(Name());
  }
  if (canonical) {
    std::string d;
    detail::AppendNormalizedLineEnds(d, Value());
    // Bytes 1 to 32 are trimmed from both ends after line ends are normalized (the unsigned
    // subtraction keeps NUL), and the space is written only if data remains; non-canonical output
    // always writes the space, so an empty value gives "<?x ?>".
    std::size_t b = 0, e = d.size();
    while (b < e && static_cast<unsigned char>(d[b]) - 1u < 32u) ++b;
    while (e > b && static_cast<unsigned char>(d[e - 1]) - 1u < 32u) --e;
    if (e > b) {
      stream += ' ';
      stream.append(d, b, e - b);
    }
  } else {
    stream += ' ';
    stream.append(Value());
  }
  if (own) stream += "?>";
  if (indent) stream.append(detail::kCRLF);
}

void TMyXMLDocumentType::WriteXML(std::string& stream, TMyXMLWriteOptions options) const {
  // Canonical output omits the document type.
  if (options & xoCanonical) return;
  const bool indent = (options & xoIndent) != 0;
  const bool own = (options & xoContentOnly) == 0;
  if (indent) detail::Indent(stream, Level());
  if (own) {
    stream += "<!DOCTYPE ";
    stream.append(Name());
  }
  if (!Value().empty()) {
    stream += ' ';
    stream.append(Value());
  }
  if (own) stream += '>';
  if (indent) stream.append(detail::kCRLF);
}

// The document writes no tags of its own; its children always write theirs, and xoIndent adds one
// final CRLF.
void TMyXMLDocument::WriteXML(std::string& stream, TMyXMLWriteOptions options) const {
  const TMyXMLWriteOptions childOptions = options & ~xoContentOnly;
  for (const TMyXMLNode* c : ChildNodes()) c->WriteXML(stream, childOptions);
  if (options & xoIndent) stream.append(detail::kCRLF);
}

}  // namespace rudoz::xml
