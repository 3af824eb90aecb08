// libFuzzer target for the XML model. The first byte chooses the options (preserve white space,
// keep entities, sort attributes, recycle nodes, pretty print) and the operations; the rest is
// the text. Checked:
//  - LoadXML ends, with any option combination, and every output form can be written;
//  - plain output parses again: with PreserveWhiteSpace it gives the same plain output, and
//    with KeepEntities it parses without the option;
//  - a deep clone writes as its original; moving, removing and recycling nodes keep the tree
//    sound (the sanitizers watch memory, leaks and undefined behaviour);
//  - UnescapeXMLText(EscapeXMLText(v)) == v.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "xml/my_xml.h"

using namespace rudoz::xml;

namespace {

[[noreturn]] void Fail(const char* what, std::string_view a, std::string_view b) {
  std::fprintf(stderr, "%s\n--- first (%zu bytes)\n%.*s\n--- second (%zu bytes)\n%.*s\n", what, a.size(),
               static_cast<int>(a.size()), a.data(), b.size(), static_cast<int>(b.size()), b.data());
  std::abort();
}

void Options(TMyXMLDocument& d, std::uint8_t o) {
  d.SetPreserveWhiteSpace(o & 1);
  d.SetKeepEntities(o & 2);
  d.SetSortAttributes(!(o & 4));
  d.SetRecycleNodes(o & 8);
  d.SetPrettyPrint(o & 16);
}

void Exercise(TMyXMLDocument& d, std::uint8_t o, bool parsed) {
  (void)d.GetXML();
  std::string s;
  d.WriteXML(s, xoIndent);
  (void)d.GetCanonicalXML(false);
  (void)d.GetCanonicalXML(true);
  (void)d.GetInnerXML();
  TMyXMLElement* root = d.DocumentElement();
  if (root == nullptr) return;
  try {
    (void)root->GetText();
  } catch (const EMyXMLConvertError&) {  // raw values may hold broken references
  }
  if (TMyXMLNodeList* attrs = root->GetAttributes())
    for (TMyXMLNode* a : *attrs) (void)a->GetXML();
  if (o & 32) {
    try {
      TMyXMLNode* c = root->CloneNode(true);
      // (a clone sorts its attributes: compare only complete documents that sort them too)
      if (parsed && !(o & 6) && c->GetXML() != root->GetXML()) Fail("clone differs", c->GetXML(), root->GetXML());
      if (root->ChildCount() > 0) {
        root->InsertChild(0, c);  // the clone goes into the tree; the tree owns it now
        auto removed = root->RemoveChild(root->ChildAt(root->ChildCount() - 1));
        if (removed && removed->Type() == ntElement) root->ChildAt(0)->AppendChild(removed.release());
      } else {
        delete c;
      }
    } catch (const EMyXMLConvertError&) {  // cloning decodes raw values
    }
    (void)d.GetXML();
  }
  if (o & 64) {
    for (int i = 0; i < root->ChildCount(); ++i)
      if (root->ChildAt(i)->Type() == ntElement)
        static_cast<TMyXMLElement*>(root->ChildAt(i))->SetAttribute("n", "&v<");
    root->SetText("t\x01\x80");
    (void)d.GetXML();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t o = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  {  // escaping and decoding
    std::string v(text);
    for (char& c : v)
      if (c == '\0') c = ' ';
    if (UnescapeXMLText(EscapeXMLText(v)) != v) Fail("escape/unescape", v, UnescapeXMLText(EscapeXMLText(v)));
    try {
      (void)UnescapeXMLText(text);
    } catch (const EMyXMLConvertError&) {
    }
    (void)NormalizeLineEnds(text);
  }

  TMyXMLDocument d;
  Options(d, o);
  const bool ok = d.LoadXML(text);
  (void)d.ParseError();
  Exercise(d, o, ok);
  if (ok && !(o & 128)) {
    d.SetPrettyPrint(false);
    d.SetModified(true);
    const std::string first = d.GetXML();
    TMyXMLDocument again;
    Options(again, o);
    again.SetKeepEntities(false);
    again.SetPrettyPrint(false);
    if (!again.LoadXML(first)) Fail(again.ParseError().Reason.c_str(), first, std::string(text));
    if ((o & 1) && !(o & 2) && !(o & 32) && !(o & 64)) {
      again.SetModified(true);
      const std::string second = again.GetXML();
      if (second != first) Fail("plain output does not read back the same", first, second);
    }
  }
  if (o & 8) {  // reuse the recycled nodes
    const bool again = d.LoadXML(text);
    Exercise(d, static_cast<std::uint8_t>(o & ~32), again);
  }
  return 0;
}
