// Node operations, their rules and errors, node lists, the orphan registry,
// ownership and the document's factory.
#include <gtest/gtest.h>

#include <string>

#include "xml/my_xml.h"

namespace rudoz::xml {
namespace {

// Runs f and passes only if it throws EMyXMLException with exactly this code and message. A normal
// return records a failure and the test goes on. An exception of any other type is not caught
// here, so it leaves the test.
template <class F>
void ExpectXMLError(F f, int code, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no EMyXMLException";
  } catch (const EMyXMLException& e) {
    EXPECT_EQ(e.Code(), code);
    EXPECT_EQ(e.what(), message);
  }
}

// Entries are checked both through enum values and by raw index.
TEST(XmlNodes, NodeTypeNames) {
  EXPECT_EQ(NodeTypeNames[0], "INVALID");
  EXPECT_EQ(NodeTypeNames[ntProcessingInstruction], "PROCESSING INSTRUCTION");
  EXPECT_EQ(NodeTypeNames[ntEntityReference], "ENTITY REFERENCE");
  EXPECT_EQ(NodeTypeNames[ntDocumentFragment], "DOCUMENT FRAGMENT");
  EXPECT_EQ(NodeTypeNames[12], "NOTATION");
  // A bare TMyXMLNode made from a name alone has type ntInvalid and level 0, and it serialises to
  // an empty string.
  TMyXMLNode base("n");
  EXPECT_EQ(base.Type(), ntInvalid);
  EXPECT_EQ(base.Level(), 0);
  EXPECT_EQ(base.GetXML(), "");
}

// Each factory product starts detached: its owner is already &d, but it has no parent and is not
// in the orphan registry. The document's Modified flag stays clear until a node is attached.
TEST(XmlNodes, FactoryNodes) {
  TMyXMLDocument d;
  auto e = d.CreateElement("e");
  auto t = d.CreateTextNode("t");
  auto c = d.CreateComment("c");
  auto cd = d.CreateCDATASection("x");
  auto pi = d.CreateProcessingInstruction("target", "data");
  auto dt = d.CreateDocumentType("e", "SYSTEM 'x'");
  auto at = d.CreateAttribute("a");
  // The casts turn the differently typed holders into one list of base pointers. get() leaves
  // ownership with the holders, so the loop only inspects the nodes.
  for (TMyXMLNode* n :
       {static_cast<TMyXMLNode*>(e.get()), static_cast<TMyXMLNode*>(t.get()), static_cast<TMyXMLNode*>(c.get()),
        static_cast<TMyXMLNode*>(cd.get()), static_cast<TMyXMLNode*>(pi.get()), static_cast<TMyXMLNode*>(dt.get()),
        static_cast<TMyXMLNode*>(at.get())}) {
    EXPECT_EQ(n->OwnerDocument(), &d);
    EXPECT_EQ(n->ParentNode(), nullptr);
    EXPECT_FALSE(n->InOrphanRegistry());
  }
  EXPECT_EQ(e->Type(), ntElement);
  EXPECT_EQ(t->Name(), "#text");
  EXPECT_EQ(c->Name(), "#comment");
  EXPECT_EQ(cd->Name(), "#cdata");
  EXPECT_EQ(pi->Name(), "target");
  EXPECT_EQ(pi->GetText(), "data");
  EXPECT_EQ(dt->Name(), "e");
  // The external id passed as the second argument does not show up in GetText.
  EXPECT_EQ(dt->GetText(), "");
  EXPECT_EQ(at->Type(), ntAttribute);
  EXPECT_FALSE(d.Modified());  // creating nodes changes nothing
}

TEST(XmlNodes, CanHaveChild) {
  TMyXMLDocument d;
  auto e = d.CreateElement("e");
  auto t = d.CreateTextNode("t");
  auto pi = d.CreateProcessingInstruction("p", "");
  auto dt = d.CreateDocumentType("e");
  auto at = d.CreateAttribute("a");
  auto cd = d.CreateCDATASection("");
  auto c = d.CreateComment("");
  EXPECT_TRUE(e->CanHaveChild(t.get()));
  EXPECT_TRUE(e->CanHaveChild(cd.get()));
  EXPECT_TRUE(e->CanHaveChild(c.get()));
  // CanHaveChild answers true for the element itself. Refusing a node below itself is therefore
  // left to AppendChild, which throws std::invalid_argument (see
  // MovingNodesBetweenParentsAndDocuments).
  EXPECT_TRUE(e->CanHaveChild(e.get()));
  EXPECT_FALSE(e->CanHaveChild(pi.get()));
  EXPECT_FALSE(e->CanHaveChild(dt.get()));
  EXPECT_FALSE(e->CanHaveChild(at.get()));
  EXPECT_FALSE(e->CanHaveChild(&d));
  // The document accepts processing instructions and document types, which an element refuses, but
  // not attributes (next line).
  for (TMyXMLNode* n :
       {static_cast<TMyXMLNode*>(e.get()), static_cast<TMyXMLNode*>(t.get()), static_cast<TMyXMLNode*>(pi.get()),
        static_cast<TMyXMLNode*>(dt.get()), static_cast<TMyXMLNode*>(cd.get()), static_cast<TMyXMLNode*>(c.get())})
    EXPECT_TRUE(d.CanHaveChild(n));
  EXPECT_FALSE(d.CanHaveChild(at.get()));
  EXPECT_FALSE(t->CanHaveChild(e.get()));
  EXPECT_FALSE(at->CanHaveChild(t.get()));
}

// Attaching sets Modified and GetXML clears it again. Level counts from the document element at 0.
TEST(XmlNodes, AppendChildSetsParentLevelOwnerAndModified) {
  TMyXMLDocument d;
  // AppendChild returns the new child as a raw pointer of its own derived type, while the parent
  // takes over ownership from the unique_ptr.
  TMyXMLElement* root = d.AppendChild(d.CreateElement("root"));
  EXPECT_EQ(d.DocumentElement(), root);
  EXPECT_TRUE(d.Modified());
  EXPECT_EQ(d.GetXML(), "<root></root>");
  EXPECT_FALSE(d.Modified());
  TMyXMLElement* a = root->AppendChild(d.CreateElement("a"));
  EXPECT_TRUE(d.Modified());
  EXPECT_EQ(a->ParentNode(), root);
  EXPECT_EQ(a->Level(), 1);
  // A node made without any document gets its owner when it is attached. Its level follows the
  // parent: 1 + 1 = 2.
  TMyXMLText* t = a->AppendChild(std::make_unique<TMyXMLText>("x"));  // made without a document
  EXPECT_EQ(t->OwnerDocument(), &d);
  EXPECT_EQ(t->Level(), 2);
  EXPECT_EQ(d.GetXML(), "<root><a>x</a></root>");
}

// The error codes are 2 for a child type the parent refuses, 4 for a second top-level element, 3
// for a root whose name differs from the DOCTYPE, and 5 for a second DOCTYPE. A rejected call
// leaves the tree unchanged.
TEST(XmlNodes, AppendChildErrors) {
  TMyXMLDocument d;
  TMyXMLElement* root = d.AppendChild(d.CreateElement("root"));
  auto pi = d.CreateProcessingInstruction("p", "");
  ExpectXMLError([&] { root->AppendChild(pi.get()); }, 2, "NodeType=PROCESSING INSTRUCTION not supported");
  auto at = d.CreateAttribute("x");
  ExpectXMLError([&] { root->AppendChild(at.get()); }, 2, "NodeType=ATTRIBUTE not supported");
  ExpectXMLError([&] { root->InsertChild(0, at.get()); }, 2, "NodeType=ATTRIBUTE not supported");
  auto t = d.CreateTextNode("t");
  ExpectXMLError([&] { t->AppendChild(d.CreateElement("x").get()); }, 2, "NodeType=ELEMENT not supported");
  auto second = d.CreateElement("second");
  // The document already has root, so appending or inserting a second element fails the same way,
  // whatever the position.
  ExpectXMLError([&] { d.AppendChild(second.get()); }, 4, "Only one top level element is allowed in an XML document.");
  ExpectXMLError([&] { d.InsertChild(0, second.get()); }, 4,
                 "Only one top level element is allowed in an XML document.");
  EXPECT_EQ(root->ChildCount(), 0);
  // A refused raw-pointer node is not taken over, so the holder second still frees it.
  EXPECT_EQ(second->ParentNode(), nullptr);  // the caller still owns it

  TMyXMLDocument e;
  e.AppendChild(e.CreateDocumentType("a"));
  auto b = e.CreateElement("A");
  // The name comparison is case-sensitive: "A" against DOCTYPE "a" fails, and the document keeps
  // no root.
  ExpectXMLError([&] { e.AppendChild(b.get()); }, 3,
                 "The name of the top-most element must match the name of the DOCTYPE declaration");
  EXPECT_EQ(e.DocumentElement(), nullptr);
  ExpectXMLError([&] { e.AppendChild(e.CreateDocumentType("a").get()); }, 5,
                 "Cannot have multiple DOCTYPE declarations");
  e.AppendChild(e.CreateElement("a"));
  // The doctype is written with only its name, and no separator comes before the root.
  EXPECT_EQ(e.GetXML(), "<!DOCTYPE a><a></a>");

  // The cast picks the raw-pointer overload. A null node gives std::invalid_argument, not
  // EMyXMLException.
  EXPECT_THROW(root->AppendChild(static_cast<TMyXMLNode*>(nullptr)), std::invalid_argument);
}

TEST(XmlNodes, InsertChildAndInsertBefore) {
  TMyXMLDocument d;
  TMyXMLElement* r = d.AppendChild(d.CreateElement("r"));
  TMyXMLElement* b = r->AppendChild(d.CreateElement("b"));
  // Trace: b. Inserting a at 0 gives a b. Inserting d at 2 (the end) gives a b d. c goes before
  // child 2 (d), giving a b c d. A null reference node appends e.
  r->InsertChild(0, d.CreateElement("a"));
  r->InsertChild(2, d.CreateElement("d"));
  TMyXMLElement* c = r->InsertBefore(d.CreateElement("c"), r->ChildAt(2));
  r->InsertBefore(d.CreateElement("e"), nullptr);
  EXPECT_EQ(d.GetXML(), "<r><a></a><b></b><c></c><d></d><e></e></r>");
  EXPECT_EQ(c->Level(), 1);
  // With five children the valid indices are 0 to 5. Both 7 and -1 are out of range, and so is a
  // reference node that is not a child.
  EXPECT_THROW(r->InsertChild(7, d.CreateElement("x").get()), std::out_of_range);
  EXPECT_THROW(r->InsertChild(-1, d.CreateElement("x").get()), std::out_of_range);
  auto stray = d.CreateElement("s");
  EXPECT_THROW(r->InsertBefore(d.CreateElement("x").get(), stray.get()), std::out_of_range);
  // moving a child before another one of the same parent
  r->InsertBefore(r->ChildAt(4), b);
  EXPECT_EQ(d.GetXML(), "<r><a></a><e></e><b></b><c></c><d></d></r>");
  // Index 5 is the end, so a moves from the front to the back: e b c d a.
  r->InsertChild(5, r->ChildAt(0));
  EXPECT_EQ(d.GetXML(), "<r><e></e><b></b><c></c><d></d><a></a></r>");
  // the document: processing instructions and comments around the root
  d.InsertChild(0, d.CreateProcessingInstruction("xml", "version=\"1.0\""));
  d.InsertBefore(d.CreateComment("c"), d.DocumentElement());
  EXPECT_EQ(d.GetXML(), "<?xml version=\"1.0\"?><!--c--><r><e></e><b></b><c></c><d></d><a></a></r>");
}

// RemoveChild hands ownership back in a unique_ptr and sets Modified. The subtree keeps its
// levels. A node that is no longer a child gives null instead of throwing.
TEST(XmlNodes, RemoveChild) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<r><a><x/></a><b/></r>"));
  d.GetXML();
  TMyXMLElement* r = d.DocumentElement();
  TMyXMLNode* a = r->ChildAt(0);
  std::unique_ptr<TMyXMLNode> taken = r->RemoveChild(a);
  ASSERT_EQ(taken.get(), a);
  EXPECT_TRUE(d.Modified());
  // After removal ParentNode still points to r, so ParentNode alone does not show whether a node
  // is attached.
  EXPECT_EQ(a->ParentNode(), r);  // keeps its old parent reference
  EXPECT_EQ(a->NextSibling(), nullptr);
  EXPECT_EQ(r->ChildCount(), 1);
  EXPECT_EQ(a->ChildAt(0)->Level(), 2);
  EXPECT_EQ(d.GetXML(), "<r><b></b></r>");
  EXPECT_EQ(r->RemoveChild(a), nullptr);  // not a child (any more)
  // put it back elsewhere: levels are set for the node, inner levels stay
  TMyXMLNode* b = r->ChildAt(0);
  b->AppendChild(taken.release());
  // b is at level 1, so a becomes 2. x keeps its old level 2 rather than 3.
  EXPECT_EQ(a->Level(), 2);
  EXPECT_EQ(a->ChildAt(0)->Level(), 2);
  EXPECT_EQ(d.GetXML(), "<r><b><a><x></x></a></b></r>");
  // the document forgets its root
  std::unique_ptr<TMyXMLNode> root = d.RemoveChild(r);
  EXPECT_EQ(d.DocumentElement(), nullptr);
  EXPECT_EQ(root->OwnerDocument(), &d);
  d.AppendChild(d.CreateElement("new"));
  EXPECT_EQ(d.GetXML(), "<new></new>");
}

TEST(XmlNodes, ReplaceChild) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<r><a/><b/><c/></r>"));
  TMyXMLElement* r = d.DocumentElement();
  TMyXMLNode* b = r->ChildAt(1);
  std::unique_ptr<TMyXMLNode> old = r->ReplaceChild(d.CreateElement("x"), b);
  EXPECT_EQ(old.get(), b);
  EXPECT_EQ(d.GetXML(), "<r><a></a><x></x><c></c></r>");
  auto stray = d.CreateElement("stray");
  // Error 21 is raised when the node to replace is not a child of r.
  ExpectXMLError([&] { r->ReplaceChild(d.CreateElement("y").get(), stray.get()); }, 21, "Can't replace node stray");
  // without a new child the old one is only removed
  std::unique_ptr<TMyXMLNode> a = r->ReplaceChild(static_cast<TMyXMLNode*>(nullptr), r->ChildAt(0));
  EXPECT_EQ(a->Name(), "a");
  EXPECT_EQ(d.GetXML(), "<r><x></x><c></c></r>");
  // a failing insertion puts the old child back
  TMyXMLNode* x = r->ChildAt(0);
  // x is taken out first, then the processing instruction is refused. The checks below show x back
  // at index 0 with its sibling link restored.
  ExpectXMLError([&] { r->ReplaceChild(d.CreateProcessingInstruction("p", "").get(), x); }, 2,
                 "NodeType=PROCESSING INSTRUCTION not supported");
  EXPECT_EQ(r->ChildAt(0), x);
  EXPECT_EQ(x->NextSibling(), r->ChildAt(1));
  // replacing with a sibling moves it into the old child's place
  std::unique_ptr<TMyXMLNode> old2 = r->ReplaceChild(r->ChildAt(1), x);
  EXPECT_EQ(old2.get(), x);
  EXPECT_EQ(d.GetXML(), "<r><c></c></r>");
  // the document element
  std::unique_ptr<TMyXMLNode> oldRoot = d.ReplaceChild(d.CreateElement("s"), r);
  EXPECT_EQ(d.DocumentElement()->Name(), "s");
  EXPECT_EQ(d.GetXML(), "<s></s>");
}

// Appending a node from another document detaches it from its old parent. The owner of every node
// in the moved subtree is rewritten, down to the text inside c.
TEST(XmlNodes, MovingNodesBetweenParentsAndDocuments) {
  TMyXMLDocument one, two;
  ASSERT_TRUE(one.LoadXML("<a><b><c>t</c></b></a>"));
  ASSERT_TRUE(two.LoadXML("<z/>"));
  TMyXMLNode* b = one.DocumentElement()->ChildAt(0);
  two.DocumentElement()->AppendChild(b);  // moves: it leaves its old parent
  EXPECT_EQ(one.GetXML(), "<a></a>");
  EXPECT_EQ(two.GetXML(), "<z><b><c>t</c></b></z>");
  EXPECT_EQ(b->OwnerDocument(), &two);
  EXPECT_EQ(b->ChildAt(0)->ChildAt(0)->OwnerDocument(), &two);
  // the root of one document becomes the root of another
  TMyXMLDocument three;
  three.AppendChild(one.DocumentElement());
  // Moving a root away clears the source document's DocumentElement.
  EXPECT_EQ(one.DocumentElement(), nullptr);
  EXPECT_EQ(three.GetXML(), "<a></a>");
  // a node cannot go below itself
  TMyXMLNode* c = b->ChildAt(0);
  // Appending a node below its own descendant, or below itself, throws. The next check shows the
  // tree unchanged.
  EXPECT_THROW(c->AppendChild(b), std::invalid_argument);
  EXPECT_THROW(b->AppendChild(b), std::invalid_argument);
  EXPECT_EQ(two.GetXML(), "<z><b><c>t</c></b></z>");
}

// When its document is destroyed, a detached node loses its owner (null). Edits still work; there
// is just no Modified flag to set.
TEST(XmlNodes, NodesOutlivingTheirDocument) {
  std::unique_ptr<TMyXMLNode> kept;
  {
    TMyXMLDocument d;
    ASSERT_TRUE(d.LoadXML("<a><b x='1'>t</b></a>"));
    kept = d.DocumentElement()->RemoveChild(d.DocumentElement()->ChildAt(0));
  }
  EXPECT_EQ(kept->OwnerDocument(), nullptr);
  auto* b = static_cast<TMyXMLElement*>(kept.get());
  b->SetText("u");  // no document to mark as modified
  b->SetAttribute("y", "2");
  EXPECT_EQ(b->GetXML(), "<b x=\"1\" y=\"2\">u</b>");
}

TEST(XmlNodes, DeletingAnAttachedNodeTakesItOut) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a><b/><c/></a>"));
  // Deleting an attached node through its raw pointer first unlinks it from the parent's child
  // list. Deleting the root also clears DocumentElement.
  delete d.DocumentElement()->ChildAt(0);
  EXPECT_EQ(d.GetXML(), "<a><c></c></a>");
  delete d.DocumentElement();
  EXPECT_EQ(d.DocumentElement(), nullptr);
  EXPECT_EQ(d.ChildCount(), 0);
}

TEST(XmlNodes, SetTextAndNodeValues) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a k='v'><b/>old<!--c--></a>"));
  d.GetXML();
  TMyXMLElement* a = d.DocumentElement();
  // SetText on an element replaces every child, including the element and the comment, with one
  // text node. It keeps the attributes and escapes & and < on output.
  a->SetText("new & <text>");
  EXPECT_TRUE(d.Modified());
  EXPECT_EQ(a->ChildCount(), 1);
  EXPECT_EQ(a->GetAttribute("k"), "v");  // attributes stay
  EXPECT_EQ(d.GetXML(), "<a k=\"v\">new &amp; &lt;text&gt;</a>");
  auto* t = static_cast<TMyXMLText*>(a->ChildAt(0));
  t->SetText("changed");  // a character node's value: Modified stays clear
  EXPECT_FALSE(d.Modified());
  // Modified stayed clear, so the document's GetXML still gives the earlier text while the
  // element's own GetXML shows the edit.
  EXPECT_EQ(d.GetXML(), "<a k=\"v\">new &amp; &lt;text&gt;</a>");
  EXPECT_EQ(a->GetXML(), "<a k=\"v\">changed</a>");

  // GetNodeValue is empty for elements and the document. It holds the text for character nodes and
  // attributes. SetNodeValue(nullopt) stores an empty text.
  EXPECT_EQ(a->GetNodeValue(), std::nullopt);
  EXPECT_EQ(d.GetNodeValue(), std::nullopt);
  EXPECT_EQ(*t->GetNodeValue(), "changed");
  t->SetNodeValue(std::string("via value"));
  EXPECT_EQ(t->GetText(), "via value");
  t->SetNodeValue(std::nullopt);
  EXPECT_EQ(t->GetText(), "");
  ExpectXMLError([&] { a->SetNodeValue(std::string("x")); }, 0,
                 "This operation can not be performed with a Node of type ELEMENT");
  ExpectXMLError([&] { d.SetText("x"); }, 0, "This operation can not be performed with a Node of type DOCUMENT");
  ExpectXMLError([&] { d.SetNodeValue(std::string("x")); }, 0,
                 "This operation can not be performed with a Node of type DOCUMENT");
  auto dt = d.CreateDocumentType("a");
  // On a doctype, SetText is silently ignored, while SetNodeValue throws error 0.
  dt->SetText("ignored");
  EXPECT_EQ(dt->GetText(), "");
  ExpectXMLError([&] { dt->SetNodeValue(std::string("x")); }, 0,
                 "This operation can not be performed with a Node of type DOCTYPE");
  TMyXMLAttribute* k = a->GetAttributeNode("k");
  EXPECT_EQ(*k->GetNodeValue(), "v");
  k->SetNodeValue(std::string("w"));
  EXPECT_EQ(a->GetAttribute("k"), "w");
  TMyXMLNode base("base");
  base.SetText("x");  // only marks the owner document (none here)
  EXPECT_EQ(base.GetText(), "");
}

TEST(XmlNodes, GetTextJoinsDescendantTexts) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a>x<b>y<c>z</c></b><![CDATA[w]]><!--n-->v</a>"));
  // The expected string has CR LF between x, y, z and v. None stands between z and the CDATA w,
  // and the comment adds no text.
  EXPECT_EQ(d.DocumentElement()->GetText(), "x\r\ny\r\nzw\r\nv");
  EXPECT_EQ(d.GetText(), "x\r\ny\r\nzw\r\nv");
}

TEST(XmlNodes, AttributesAndModified) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a b='1'/>"));
  d.GetXML();
  TMyXMLElement* a = d.DocumentElement();
  // Changing an existing attribute leaves Modified clear, so the document's GetXML still shows
  // b="1". Adding c sets Modified, and the next output shows both changes.
  a->SetAttribute("b", "2");  // an existing attribute: Modified stays clear
  EXPECT_FALSE(d.Modified());
  EXPECT_EQ(d.GetXML(), "<a b=\"1\"></a>");
  a->SetAttribute("c", "3");  // a new one: Modified
  EXPECT_TRUE(d.Modified());
  EXPECT_EQ(d.GetXML(), "<a b=\"2\" c=\"3\"></a>");
  TMyXMLAttribute* n = a->GetOrCreateAttributeNode("0");
  // Attributes are kept sorted by name, so "0" comes before "b". An attribute node has no parent
  // pointer.
  EXPECT_EQ(a->GetAttributes()->Item(0), n);  // sorted place
  EXPECT_EQ(n->OwnerDocument(), &d);
  EXPECT_EQ(n->ParentNode(), nullptr);
  EXPECT_EQ(a->GetAttributeNode("missing"), nullptr);
  EXPECT_TRUE(a->HasAttribute("b"));
  EXPECT_EQ(a->AttributeCount(), 3);
  EXPECT_EQ(d.CreateTextNode("t")->GetAttributes(), nullptr);
  a->ClearChildren();
  // ClearChildren removes attributes as well as children.
  EXPECT_EQ(a->AttributeCount(), 0);
}

TEST(XmlNodes, FindChildChildAtNextSibling) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<m><x/><record>1</record><Record/><record>2</record></m>"));
  TMyXMLElement* m = d.DocumentElement();
  // FindChild returns the first child whose name matches exactly, so "Record" and "RECORD" do not
  // match "record".
  TMyXMLNode* r = m->FindChild("record");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetText(), "1");
  EXPECT_EQ(m->FindChild("RECORD"), nullptr);
  EXPECT_EQ(r->NextSibling()->Name(), "Record");
  EXPECT_EQ(r->NextSibling()->NextSibling()->GetText(), "2");
  EXPECT_EQ(r->NextSibling()->NextSibling()->NextSibling(), nullptr);
  EXPECT_EQ(m->NextSibling(), nullptr);
  // ChildAt gives null for indices out of range, where InsertChild throws.
  EXPECT_EQ(m->ChildAt(4), nullptr);
  EXPECT_EQ(m->ChildAt(-1), nullptr);
  EXPECT_TRUE(m->HasChildNodes());
  EXPECT_FALSE(m->ChildAt(0)->HasChildNodes());
  EXPECT_EQ(d.NextSibling(), nullptr);
}

TEST(XmlNodes, CloneNode) {
  TMyXMLDocument d;
  d.SetKeepEntities(true);
  ASSERT_TRUE(d.LoadXML("<r><a x='&lt;1' y='2'><b>t&amp;</b><!--c--></a></r>"));
  TMyXMLElement* r = d.DocumentElement();
  auto* a = static_cast<TMyXMLElement*>(r->ChildAt(0));
  const std::size_t registered = OrphanRegistry().Count();

  // A shallow clone copies the element and its attributes but no children. It is put in the orphan
  // registry, and its ParentNode points to the source's parent without being in that parent's
  // child list.
  TMyXMLNode* shallow = a->CloneNode(false);
  EXPECT_TRUE(shallow->InOrphanRegistry());
  EXPECT_EQ(OrphanRegistry().Count(), registered + 1);
  EXPECT_EQ(shallow->ParentNode(), r);  // a reference only
  EXPECT_EQ(r->ChildCount(), 1);
  EXPECT_EQ(shallow->OwnerDocument(), &d);
  EXPECT_EQ(shallow->ChildCount(), 0);
  // The attribute is stored decoded as "<1" and escaped again on output.
  EXPECT_EQ(static_cast<TMyXMLElement*>(shallow)->GetAttribute("x"), "<1");  // copied decoded
  EXPECT_EQ(shallow->GetXML(), "<a x=\"&lt;1\" y=\"2\"></a>");
  EXPECT_EQ(shallow->NextSibling(), nullptr);

  TMyXMLNode* deep = a->CloneNode(true);
  EXPECT_EQ(deep->GetXML(), "<a x=\"&lt;1\" y=\"2\"><b>t&amp;</b><!--c--></a>");
  // Only the top of a deep clone is registered; its children hang below the clone. The copied b is
  // at level 1, not at its source level 2.
  EXPECT_FALSE(deep->ChildAt(0)->InOrphanRegistry());
  EXPECT_EQ(deep->ChildAt(0)->ParentNode(), deep);
  EXPECT_EQ(deep->ChildAt(0)->Level(), 1);

  // Attaching a registered node takes it out of the registry, and deleting one removes it as well.
  r->AppendChild(deep);  // leaves the registry
  EXPECT_FALSE(deep->InOrphanRegistry());
  EXPECT_EQ(r->ChildCount(), 2);
  delete shallow;  // a registered node may be deleted; it leaves the registry
  EXPECT_EQ(OrphanRegistry().Count(), registered);

  TMyXMLNode* t = a->ChildAt(0)->ChildAt(0)->CloneNode(true);
  // The cloned text holds the decoded "t&", with RawValue false.
  EXPECT_EQ(t->GetText(), "t&");
  EXPECT_FALSE(t->RawValue());
  delete t;
}

TEST(XmlNodes, CloneDocument) {
  TMyXMLDocument d;
  d.SetPreserveWhiteSpace(true);
  ASSERT_TRUE(d.LoadXML("<?pi x?><!DOCTYPE a><a> <b/></a>"));
  // A document clone is registered and owns itself. It keeps PreserveWhiteSpace, the processing
  // instruction, the doctype and the blank text node.
  auto* c = static_cast<TMyXMLDocument*>(d.CloneNode(true));
  EXPECT_TRUE(c->InOrphanRegistry());
  EXPECT_TRUE(c->PreserveWhiteSpace());
  EXPECT_EQ(c->OwnerDocument(), c);
  EXPECT_EQ(c->DocumentElement()->OwnerDocument(), c);
  EXPECT_EQ(c->DocumentType()->Name(), "a");
  EXPECT_EQ(c->GetXML(), "<?pi x?><!DOCTYPE a><a> <b></b></a>");
  delete c;
}

TEST(XmlNodes, ClearChildren) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<!DOCTYPE a><a x='1'><b/>t</a>"));
  TMyXMLElement* a = d.DocumentElement();
  // On the document, ClearChildren also resets DocumentElement and DocumentType.
  a->ClearChildren();
  EXPECT_EQ(a->ChildCount(), 0);
  EXPECT_EQ(a->AttributeCount(), 0);
  d.ClearChildren();
  EXPECT_EQ(d.ChildCount(), 0);
  EXPECT_EQ(d.DocumentElement(), nullptr);
  EXPECT_EQ(d.DocumentType(), nullptr);
}

TEST(XmlNodes, OrphanRegistry) {
  const std::size_t before = OrphanRegistry().Count();
  // Create and LoadXMLDocument return documents already in the global registry. A document on the
  // stack is not registered.
  TMyXMLDocument* d = CoMyXMLDocument::Create();
  EXPECT_TRUE(d->InOrphanRegistry());
  EXPECT_TRUE(OrphanRegistry().Contains(d));
  TMyXMLDocument* e = LoadXMLDocument("<a/>");
  EXPECT_TRUE(OrphanRegistry().Contains(e));
  EXPECT_EQ(e->DocumentElement()->Name(), "a");
  EXPECT_EQ(OrphanRegistry().Count(), before + 2);
  delete d;
  delete e;
  EXPECT_EQ(OrphanRegistry().Count(), before);
  TMyXMLDocument plain;
  EXPECT_FALSE(plain.InOrphanRegistry());
  // what is still registered is freed by the registry (at the end of the program, or here)
  CoMyXMLDocument::Create()->AppendChild(std::make_unique<TMyXMLElement>("kept"));
  LoadXMLDocument("<a><b/></a>")->DocumentElement()->CloneNode(true);
  EXPECT_GE(OrphanRegistry().Count(), before + 3);
  // FreeAll frees every registered node, including any left from earlier code in the process, so
  // Count ends at 0.
  OrphanRegistry().FreeAll();
  EXPECT_EQ(OrphanRegistry().Count(), 0u);
}

TEST(XmlNodes, OwningNodeLists) {
  TMyXMLDocument d;
  // Going by the checks below, the first flag makes the list own and free its nodes, and the
  // second keeps them sorted by name.
  TMyXMLNodeList owning(true, false);
  TMyXMLNodeList refs(false, false);
  TMyXMLNode* b = d.CreateElement("b").release();
  TMyXMLNode* a = d.CreateElement("a").release();
  EXPECT_EQ(owning.Add(b), 0);
  EXPECT_EQ(owning.Add(a), 1);
  EXPECT_EQ(refs.Add(a), 0);
  EXPECT_EQ(refs.Add(b), 1);
  EXPECT_EQ(owning.Count(), 2);
  EXPECT_EQ(owning.IndexOf(a), 1);
  EXPECT_EQ(owning.IndexOf(nullptr), -1);
  EXPECT_EQ(owning.Find("a"), a);
  EXPECT_EQ(owning.Item(2), nullptr);
  // refs also holds a, but that does not matter: only a second owning membership is refused.
  EXPECT_THROW(owning.Add(a), std::logic_error);  // one owning list at a time
  std::unique_ptr<TMyXMLNode> out = owning.Extract(a);
  EXPECT_EQ(out.get(), a);
  EXPECT_EQ(owning.Count(), 1);
  // Extracting from a list that does not own returns null, yet the item is removed, as the count
  // shows.
  EXPECT_EQ(refs.Extract(b), nullptr);  // a list that does not own gives nothing to own
  EXPECT_EQ(refs.Count(), 1);
  owning.Insert(0, out.release());
  EXPECT_EQ(owning.Item(0), a);
  owning.Delete(0);  // frees a
  EXPECT_EQ(owning.Count(), 1);
  EXPECT_THROW(owning.Delete(5), std::out_of_range);
  refs.Clear();
  EXPECT_EQ(refs.Count(), 0);
  owning.Clear();  // frees b
  EXPECT_EQ(owning.Count(), 0);
}

TEST(XmlNodes, SortedNodeLists) {
  TMyXMLDocument d;
  TMyXMLNodeList l(true, true);
  for (const char* n : {"m", "c", "x", "a"}) EXPECT_GE(l.Add(d.CreateElement(n).release()), 0);
  auto dup = d.CreateElement("c");
  // A duplicate name gives -1 and is not added, so the holder dup keeps it.
  EXPECT_EQ(l.Add(dup.get()), -1);  // a node of that name is there: nothing is added
  std::string order;
  for (TMyXMLNode* n : l) order += n->Name();
  EXPECT_EQ(order, "acmx");
  EXPECT_EQ(l.Find("m"), l.Item(2));
  EXPECT_EQ(l.Find("b"), nullptr);
  EXPECT_EQ(l.IndexOf(l.Item(3)), 3);
  // A sorted list refuses insertion at a given position with error 32.
  ExpectXMLError([&] { l.Insert(0, dup.get()); }, 32, "Operation not allowed on sorted list");
  l.SetSorted(false);
  // Once unsorted, Add appends and accepts duplicates, and Find returns the first match by
  // position.
  EXPECT_EQ(l.Add(dup.release()), 4);  // unsorted: appended, duplicates allowed
  EXPECT_EQ(l.Find("c"), l.Item(1));
  TMyXMLNodeList u(true, false);
  for (const char* n : {"z", "b", "y", "a"}) u.Add(d.CreateElement(n).release());
  // Switching sorting on sorts the items already in the list.
  u.SetSorted(true);
  order.clear();
  for (TMyXMLNode* n : u) order += n->Name();
  EXPECT_EQ(order, "abyz");
  TMyXMLNodeList moved(std::move(u));
  EXPECT_EQ(moved.Count(), 4);
  // Moving a list leaves the source empty.
  EXPECT_EQ(u.Count(), 0);
}

// The nesting is 200000 levels deep. Loading, serialising, canonical output, deep cloning, moving
// and clearing all have to get through it.
TEST(XmlNodes, DeepTreesNeedNoRecursion) {
  const int depth = 200000;
  std::string t;
  for (int i = 0; i < depth; ++i) t += "<e>";
  t += "x";
  for (int i = 0; i < depth; ++i) t += "</e>";
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML(t));
  EXPECT_EQ(d.GetXML().size(), t.size());
  EXPECT_EQ(d.DocumentElement()->GetText(), "x");
  // The canonical form is as long as the input because it writes <e>, </e> and x unchanged.
  EXPECT_EQ(d.GetCanonicalXML(false).size(), t.size());
  TMyXMLNode* c = d.DocumentElement()->CloneNode(true);
  EXPECT_EQ(c->GetXML(), t);
  delete c;
  TMyXMLDocument other;
  other.AppendChild(d.DocumentElement());  // every owner reference changes
  EXPECT_EQ(other.GetXML().size(), t.size());
  other.SetRecycleNodes(true);
  other.Clear();
  // With recycling on, Clear puts every freed element into the cache, one per level.
  EXPECT_EQ(other.Cache().Count(ntElement), depth);
  // The first 3 * depth characters are exactly the opening tags, so every element is left
  // unclosed.
  ASSERT_FALSE(d.LoadXML(t.substr(0, 3 * depth)));  // unclosed: error 33 with a long list
  EXPECT_EQ(d.ParseError().Code, 33u);
}

}  // namespace
}  // namespace rudoz::xml
