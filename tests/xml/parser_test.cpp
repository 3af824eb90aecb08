// The parser, its options, decoding, error codes and the partial tree after an error.
#include "xml/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "xml/my_xml.h"

namespace rudoz::xml {
namespace {

// Gives "<null>" for a missing node so that an expectation fails with readable text instead of a
// crash.
std::string Text(const TMyXMLNode* n) { return n == nullptr ? "<null>" : n->GetText(); }

TEST(XmlParser, ElementHoldingElementHoldingText) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a><b>x</b></a>"));
  TMyXMLElement* a = d.DocumentElement();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name(), "a");
  ASSERT_EQ(a->ChildCount(), 1);
  TMyXMLNode* b = a->ChildAt(0);
  EXPECT_EQ(b->Type(), ntElement);
  ASSERT_EQ(b->ChildCount(), 1);
  EXPECT_EQ(b->ChildAt(0)->Type(), ntText);
  EXPECT_EQ(b->ChildAt(0)->Name(), "#text");
  EXPECT_EQ(*b->ChildAt(0)->GetNodeValue(), "x");
  EXPECT_EQ(a->GetText(), "x");
  // The document sits at level -1, so its root is at level 0 and each child is one level deeper.
  EXPECT_EQ(d.Level(), -1);
  EXPECT_EQ(a->Level(), 0);
  EXPECT_EQ(b->Level(), 1);
  EXPECT_EQ(b->ChildAt(0)->Level(), 2);
  EXPECT_EQ(b->ParentNode(), a);
  EXPECT_EQ(a->ParentNode(), &d);
  EXPECT_EQ(b->OwnerDocument(), &d);
  // The document is its own owner document.
  EXPECT_EQ(d.OwnerDocument(), &d);
  EXPECT_TRUE(d.Modified());
}

TEST(XmlParser, WhiteSpaceIsTrimmedUnlessPreserved) {
  const std::string text = "<a>\n  <b> x </b>\n</a>";
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML(text));
  ASSERT_EQ(d.DocumentElement()->ChildCount(), 1);
  // By default text is trimmed and the blank-only texts between elements create no nodes, so a has
  // one child.
  EXPECT_EQ(d.DocumentElement()->ChildAt(0)->GetText(), "x");

  TMyXMLDocument p;
  p.SetPreserveWhiteSpace(true);
  ASSERT_TRUE(p.LoadXML(text));
  TMyXMLElement* a = p.DocumentElement();
  // Preserving white space keeps the two layout texts as separate text nodes, which gives three
  // children.
  ASSERT_EQ(a->ChildCount(), 3);
  EXPECT_EQ(a->ChildAt(0)->Type(), ntText);
  EXPECT_EQ(a->ChildAt(0)->GetText(), "\n  ");
  EXPECT_EQ(a->ChildAt(1)->GetText(), " x ");
  EXPECT_EQ(a->ChildAt(2)->GetText(), "\n");
}

TEST(XmlParser, TrimsCodesOneToThirtyTwoOnly) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a>\t\x01 x\xA0 \r\n</a>"));
  // Trimming removes bytes 1 through 32 only, so the tab, 0x01, the space and CR LF go, while byte
  // A0 stays.
  EXPECT_EQ(d.DocumentElement()->GetText(), "x\xA0");
}

TEST(XmlParser, AttributesSortedOrInDocumentOrder) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a z='1' a='2'/>"));
  TMyXMLNodeList* attrs = d.DocumentElement()->GetAttributes();
  ASSERT_EQ(attrs->Count(), 2);
  EXPECT_EQ(attrs->Item(0)->Name(), "a");
  EXPECT_EQ(attrs->Item(1)->Name(), "z");
  // Attributes are sorted by name by default, and the list reports this through Sorted.
  EXPECT_TRUE(attrs->Sorted());

  TMyXMLDocument u;
  // The option is set before LoadXML so that the list keeps document order.
  u.SetSortAttributes(false);
  ASSERT_TRUE(u.LoadXML("<a z='1' a='2'/>"));
  attrs = u.DocumentElement()->GetAttributes();
  EXPECT_EQ(attrs->Item(0)->Name(), "z");
  EXPECT_EQ(attrs->Item(1)->Name(), "a");
  EXPECT_FALSE(attrs->Sorted());
  EXPECT_EQ(u.GetAttributes(), attrs);  // the document answers its element's attributes
}

TEST(XmlParser, RepeatedAttributeKeepsTheLastValue) {
  TMyXMLDocument d;
  d.SetSortAttributes(false);
  ASSERT_TRUE(d.LoadXML("<a x='1' y='0' x=\"2\"/>"));
  TMyXMLElement* a = d.DocumentElement();
  EXPECT_EQ(a->AttributeCount(), 2);
  // A repeated attribute keeps the last value but stays in the place where it first appeared.
  EXPECT_EQ(a->GetAttribute("x"), "2");
  EXPECT_EQ(a->GetAttributes()->Item(0)->Name(), "x");  // keeps its first place
}

TEST(XmlParser, ManyRepeatedAttributes) {
  std::string t = "<a";
  // Forty attributes cycle through 25 names, n0 to n24. n3 is written at i=3 and again at i=28, so
  // it ends with "28", while n24 appears only once, at i=24.
  for (int i = 0; i < 40; ++i) t += " n" + std::to_string(i % 25) + "='" + std::to_string(i) + "'";
  t += "/>";
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML(t));
  EXPECT_EQ(d.DocumentElement()->AttributeCount(), 25);
  EXPECT_EQ(d.DocumentElement()->GetAttribute("n3"), "28");
  EXPECT_EQ(d.DocumentElement()->GetAttribute("n24"), "24");
}

TEST(XmlParser, AttributeSyntax) {
  TMyXMLDocument d;
  // Blanks may surround '=', a newline or a tab separates attributes, and &quot; and &apos; are
  // decoded in the value.
  ASSERT_TRUE(d.LoadXML("<a\n  x = \"1\"\ty='&quot;2&apos;' />"));
  EXPECT_EQ(d.DocumentElement()->GetAttribute("x"), "1");
  EXPECT_EQ(d.DocumentElement()->GetAttribute("y"), "\"2'");
  EXPECT_EQ(d.DocumentElement()->GetAttribute("missing"), "");
}

TEST(XmlParser, DecodesReferencesAndEntities) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a>&#65;&#x41;&#x6a;&#x6f;&lt;&#300;x&amp;lt;</a>"));
  // Decimal and hex references in either letter case are decoded, &#300; adds nothing, and
  // &amp;lt; is decoded only once, giving "&lt;".
  EXPECT_EQ(d.DocumentElement()->GetText(), "AAjo<x&lt;");
}

TEST(XmlParser, KeepEntitiesStoresRawValues) {
  TMyXMLDocument d;
  d.SetKeepEntities(true);
  ASSERT_TRUE(d.LoadXML("<a v='&lt;&#65'>&amp;#65;&#1</a>"));
  TMyXMLElement* a = d.DocumentElement();
  auto* t = static_cast<TMyXMLText*>(a->ChildAt(0));
  EXPECT_TRUE(t->RawValue());
  EXPECT_EQ(t->Value(), "&amp;#65;&#1");
  // The raw text holds "&#1" with no semicolon, so decoding it on read raises EMyXMLConvertError.
  EXPECT_THROW(t->GetText(), EMyXMLConvertError);  // decoded when read
  // The attribute's raw "&lt;&#65" also lacks a semicolon, so reading it raises as well.
  EXPECT_THROW(a->GetAttribute("v"), EMyXMLConvertError);
  TMyXMLAttribute* v = a->GetAttributeNode("v");
  EXPECT_TRUE(v->RawValue());
  EXPECT_EQ(v->Value(), "&lt;&#65");
  v->SetText("&lt;");  // a value set later is plain text
  EXPECT_FALSE(v->RawValue());
  EXPECT_EQ(v->GetText(), "&lt;");

  TMyXMLDocument k;
  k.SetKeepEntities(true);
  ASSERT_TRUE(k.LoadXML("<a v='&lt;'>&amp;#65;</a>"));
  // The raw "&amp;#65;" decodes a single time on reading, which gives "&#65;".
  EXPECT_EQ(k.DocumentElement()->GetText(), "&#65;");
  EXPECT_EQ(k.DocumentElement()->GetAttribute("v"), "<");
}

TEST(XmlParser, CommentsCDataProcessingInstructionsDocType) {
  TMyXMLDocument d;
  ASSERT_TRUE(
      d.LoadXML("<?xml version=\"1.0\"?><!DOCTYPE a [<!ELEMENT a ANY>]><!-- c1 --><a><![CDATA[x<&y]]><!--c2--></a>"));
  // The XML declaration, DOCTYPE, comment and root make four children at document level.
  ASSERT_EQ(d.ChildCount(), 4);
  EXPECT_EQ(d.ChildAt(0)->Type(), ntProcessingInstruction);
  EXPECT_EQ(d.ChildAt(0)->Name(), "xml");
  // The declaration is stored as a PI named "xml" whose text is everything after the target.
  EXPECT_EQ(d.ChildAt(0)->GetText(), "version=\"1.0\"");
  EXPECT_EQ(d.ChildAt(1)->Type(), ntDocType);
  EXPECT_EQ(d.ChildAt(1)->Name(), "a");
  EXPECT_EQ(d.ChildAt(1)->GetText(), "");  // the content is not kept
  EXPECT_EQ(d.DocumentType(), d.ChildAt(1));
  EXPECT_EQ(d.ChildAt(2)->Type(), ntComment);
  EXPECT_EQ(d.ChildAt(2)->Name(), "#comment");
  EXPECT_EQ(d.ChildAt(2)->GetText(), " c1 ");
  TMyXMLElement* a = d.DocumentElement();
  EXPECT_EQ(a->ChildAt(0)->Type(), ntCData);
  EXPECT_EQ(a->ChildAt(0)->Name(), "#cdata");
  EXPECT_EQ(a->ChildAt(0)->GetText(), "x<&y");
  EXPECT_EQ(a->ChildAt(1)->GetText(), "c2");
  EXPECT_EQ(a->GetText(), "x<&y\r\n");  // texts of text and CDATA children, CR LF unless last
}

TEST(XmlParser, QuirksOfTheModelsGrammar) {
  TMyXMLDocument d;
  // A target without a blank after it creates nothing; the parser goes on at '?'.
  ASSERT_TRUE(d.LoadXML("<?xml?><a/>"));
  ASSERT_EQ(d.ChildCount(), 2);
  EXPECT_EQ(d.ChildAt(0)->Type(), ntText);
  // The leftover "?>" becomes a text node at document level.
  EXPECT_EQ(d.ChildAt(0)->GetText(), "?>");
  // Another declaration word creates nothing; the parser goes on after the word.
  ASSERT_TRUE(d.LoadXML("<!ENTITY x 'y'><a/>"));
  ASSERT_EQ(d.ChildCount(), 2);
  EXPECT_EQ(d.ChildAt(0)->GetText(), "x 'y'>");
  // Text at document level is kept.
  ASSERT_TRUE(d.LoadXML("abc<a/>"));
  EXPECT_EQ(d.ChildAt(0)->GetText(), "abc");
  // A tab does not end an element name; blanks are part of an end tag's name.
  ASSERT_TRUE(d.LoadXML("<a\tb>x</a\tb>"));
  EXPECT_EQ(d.DocumentElement()->Name(), "a\tb");
  // The blank inside the end tag makes its name "a ", which does not match.
  EXPECT_FALSE(d.LoadXML("<a>x</a >"));
  EXPECT_EQ(d.ParseError().Code, 14u);
  EXPECT_EQ(d.ParseError().Reason, "End tag 'a ' does not match the start tag 'a'");
  // Inside an element "<?" starts an element.
  EXPECT_FALSE(d.LoadXML("<a><?b?></a>"));
  EXPECT_EQ(d.ParseError().Reason, "End tag 'a' does not match the start tag '?b?'");
  // The text ends at its first NUL character.
  ASSERT_TRUE(d.LoadXML(std::string_view("<a>x</a>\0<b/>", 13)));
  // Only the part up to the NUL is parsed, so the second element never appears.
  EXPECT_EQ(d.ChildCount(), 1);
  EXPECT_FALSE(d.LoadXML(std::string_view("\0<a/>", 5)));
  // Text that ends at once gives code 18 because it has no top-level element.
  EXPECT_EQ(d.ParseError().Code, 18u);
}

TEST(XmlParser, EmptyTextGivesFalseWithoutParsing) {
  TMyXMLDocument d;
  // This failed load sets the error record that the next call leaves in place.
  EXPECT_FALSE(d.LoadXML("<a></b>"));
  EXPECT_EQ(d.ParseError().Code, 14u);
  EXPECT_FALSE(d.LoadXML(""));
  EXPECT_EQ(d.ParseError().Code, 14u);  // the record is left as it was
  // After LoadXML("") the tree is empty and Modified is true, even though the call returns false.
  EXPECT_EQ(d.ChildCount(), 0);
  EXPECT_TRUE(d.Modified());
}

// ----- error codes with position, line and column

struct ErrorCase {
  const char* name;
  // The text that is parsed for this case.
  std::string text;
  // The code the case expects; 65535 marks a failure that ParseXML raises as another
  // std::exception type.
  std::uint32_t code;
  std::string reason;
  // Position is a 0-based offset. On the first line the column is the position plus one, and on
  // later lines it is the position minus the offset of the CR before it.
  std::uint32_t position, line, column;
};

class XmlParseErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(XmlParseErrors, Record) {
  const ErrorCase& c = GetParam();
  TMyXMLDocument d;
  // A failed LoadXML returns false, fills the error record, and leaves Modified false.
  EXPECT_FALSE(d.LoadXML(c.text));
  const TMyXMLParseError& e = d.ParseError();
  EXPECT_EQ(e.Code, c.code);
  EXPECT_EQ(e.Reason, c.reason);
  EXPECT_EQ(e.Position, c.position);
  EXPECT_EQ(e.Line, c.line);
  EXPECT_EQ(e.Column, c.column);
  EXPECT_FALSE(d.Modified());
  TMyXMLDocument r;
  try {
    // ParseXML raises instead of returning false. An EMyXMLException carries the code and the
    // reason as what(), so it is caught before the general std::exception.
    r.ParseXML(c.text);
    ADD_FAILURE() << "ParseXML did not raise";
  } catch (const EMyXMLException& x) {
    EXPECT_EQ(static_cast<std::uint32_t>(x.Code()), c.code);
    EXPECT_EQ(x.what(), c.reason);
  } catch (const std::exception& x) {
    EXPECT_EQ(c.code, 65535u);
    EXPECT_EQ(x.what(), c.reason);
  }
  // The error record of r is filled even though the failure was raised.
  EXPECT_EQ(r.ParseError().Code, c.code);
}

// The two messages below are shared by several cases.
const std::string kMsg13 = "Incorrect syntax was used in a element declaration. Expecting name of the element";
const std::string kMsg20 = "Incorrect syntax was used in a DOCTYPE element. Expecting root element name.";

INSTANTIATE_TEST_SUITE_P(
    Codes, XmlParseErrors,
    ::testing::Values(
        ErrorCase{"NotClosed", "<a><b><c>", 33, "The following tags were not closed: a, b, c", 9, 1, 10},
        ErrorCase{"EndTagMismatch", "<a></b>", 14, "End tag 'b' does not match the start tag 'a'", 6, 1, 7},
        ErrorCase{"TwoRoots", "<a/><b/>", 4, "Only one top level element is allowed in an XML document.", 6, 1, 7},
        ErrorCase{"NoElement", "text", 18, "XML document must have a top level element", 4, 1, 5},
        ErrorCase{"DocTypeMismatch", "<!DOCTYPE b><a/>", 3,
                  "The name of the top-most element must match the name of the DOCTYPE declaration", 14, 1, 15},
        ErrorCase{"TwoDocTypes", "<!DOCTYPE a><!DOCTYPE a><a/>", 5, "Cannot have multiple DOCTYPE declarations", 24, 1,
                  25},
        ErrorCase{"DocTypeInElement", "<a><!DOCTYPE a></a>", 2, "NodeType=DOCTYPE not supported", 15, 1, 16},
        ErrorCase{"NoClosingQuote", "<a x=\"1", 7, "A string was expected, but no closing quote character was found", 7,
                  1, 8},
        ErrorCase{"NoOpeningQuote", "<a>\r\n<b x=1/></a>", 8,
                  "A string was expected, but no opening quote character was found", 10, 2, 7},
        ErrorCase{"NoEquals", "<a>\r\n\r\n  <b x=\"1\"  y/></a>", 9,
                  "An attribute declaration was expected, but no '=' character was found", 20, 3, 15},
        ErrorCase{"AttributeAtEnd", "<a x='1' ", 9,
                  "An attribute declaration was expected, but no '=' character was found", 9, 1, 10},
        ErrorCase{"CommentDash", "<a><!-x--></a>", 10, "Incorrect syntax was used in a comment", 6, 1, 7},
        ErrorCase{"CommentOpen", "<a><!-- x", 10, "Incorrect syntax was used in a comment", 9, 1, 10},
        ErrorCase{"SlashNotClosed", "<a/ >", 11, "Incorrect syntax was used in a closing tag. Expecting '>'", 3, 1, 4},
        ErrorCase{"EndTagAtEnd", "<a></a", 11, "Incorrect syntax was used in a closing tag. Expecting '>'", 6, 1, 7},
        ErrorCase{"EmptyName", "<a><></a>", 13, kMsg13, 4, 1, 5}, ErrorCase{"BlankName", "< a/>", 13, kMsg13, 1, 1, 2},
        ErrorCase{"EndTagAtTop", "</a>", 13, kMsg13, 1, 1, 2},
        ErrorCase{"PIQuestion", "<?pi data", 15, "Incorrect syntax was used in a processing instruction. Expecting '?'",
                  9, 1, 10},
        ErrorCase{"PIGreater", "<?pi a?b?>", 15, "Incorrect syntax was used in a processing instruction. Expecting '>'",
                  7, 1, 8},
        ErrorCase{"CDataWord", "<a><![CDATX[x]]></a>", 19,
                  "Incorrect syntax was used in a CDATA section. Expecting 'CDATA'", 11, 1, 12},
        ErrorCase{"CDataBracket", "<a><![CDATA", 19, "Incorrect syntax was used in a CDATA section. Expecting '['", 11,
                  1, 12},
        ErrorCase{"CDataEnd", "<a><![CDATA[x]]", 19, "Incorrect syntax was used in a CDATA section. Expecting ']'", 15,
                  1, 16},
        ErrorCase{"DocTypeNoName", "<!DOCTYPE >", 20, kMsg20, 10, 1, 11},
        ErrorCase{"DocTypeSubsetOpen", "<!DOCTYPE a [<!x>", 20, kMsg20, 17, 1, 18},
        ErrorCase{"DocTypeAtEnd", "<!DOCTYPE a SYSTEM 'x'", 20, kMsg20, 22, 1, 23},
        ErrorCase{"MissingSemicolon", "<a>\n&#65</a>", 65535, "Missing ';' in the character format: &#65", 8, 1, 9},
        ErrorCase{"MissingSemicolonAttr", "<a x='&#x4G;'/>", 65535, "Missing ';' in the character format: &#4", 13, 1,
                  14}),
    [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

TEST(XmlParser, ExcerptAroundThePosition) {
  std::string text = "<root>";
  for (int i = 0; i < 20; ++i) text += "<item>x</item>\r\n";
  text += "<bad x=1/></root>";
  TMyXMLDocument d;
  ASSERT_FALSE(d.LoadXML(text));
  const TMyXMLParseError& e = d.ParseError();
  EXPECT_EQ(e.Code, 8u);
  const std::size_t pos = text.find("x=1") + 2;
  EXPECT_EQ(e.Position, pos);
  EXPECT_EQ(e.Line, 21u);
  EXPECT_EQ(e.Column, pos - text.rfind('\r', pos));
  // The excerpt is the 100 characters starting 50 before the error position, with every byte below
  // 32 turned into a space.
  std::string expected = text.substr(pos - 50, 100);
  for (char& c : expected)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  EXPECT_EQ(e.Excerpt, expected);
  EXPECT_EQ(e.Excerpt.find('\r'), std::string::npos);
}

TEST(XmlParser, ParserWithoutDocument) {
  // The parser is built with no document.
  TMyXMLParser p(nullptr, "<a/>", false, false);
  try {
    // Parse raises code 17 because no document was given.
    p.Parse();
    FAIL();
  } catch (const EMyXMLException& e) {
    EXPECT_EQ(e.Code(), 17);
    EXPECT_STREQ(e.what(), "XML document must be created");
  }
}

// ----- what was built before the error stays

TEST(XmlParser, PartialTreeAfterAnError) {
  TMyXMLDocument d;
  // The text stops inside c's attribute list, so w never gets its '='.
  ASSERT_FALSE(d.LoadXML("<!--c--><r><a y='2' x='1'><b>t</b><e/><c z='3' w"));
  EXPECT_EQ(d.ParseError().Code, 9u);
  // Modified is false after a failure, even though a partial tree was built.
  EXPECT_FALSE(d.Modified());
  // The comment and the unfinished root r stay in the tree.
  ASSERT_EQ(d.ChildCount(), 2);
  TMyXMLElement* r = d.DocumentElement();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->ChildCount(), 1);
  auto* a = static_cast<TMyXMLElement*>(r->ChildAt(0));
  // a was never ended: its attributes stay in document order, unsorted
  TMyXMLNodeList* attrs = a->GetAttributes();
  EXPECT_FALSE(attrs->Sorted());
  ASSERT_EQ(attrs->Count(), 2);
  EXPECT_EQ(attrs->Item(0)->Name(), "y");
  ASSERT_EQ(a->ChildCount(), 3);
  EXPECT_EQ(Text(a->ChildAt(0)), "t");
  EXPECT_EQ(a->ChildAt(1)->Name(), "e");
  auto* c = static_cast<TMyXMLElement*>(a->ChildAt(2));
  EXPECT_EQ(c->Name(), "c");
  EXPECT_EQ(c->AttributeCount(), 1);  // z was read before the error, w was not
  EXPECT_EQ(c->GetAttribute("z"), "3");
  EXPECT_EQ(c->Level(), 2);
  EXPECT_EQ(c->ParentNode(), a);
  EXPECT_EQ(d.GetXML(), "");  // Modified was cleared: the cached text is still the old one
  d.SetModified(true);
  // After SetModified the partial tree is written, with c holding only z.
  EXPECT_EQ(d.GetXML(), "<!--c--><r><a y=\"2\" x=\"1\"><b>t</b><e></e><c z=\"3\"></c></a></r>");
}

TEST(XmlParser, PartialTreeKeepsTheFirstRootAndEarlierTexts) {
  TMyXMLDocument d;
  // The second root is rejected with code 4 and is never added to the tree.
  ASSERT_FALSE(d.LoadXML("<a>1</a><b>2</b>"));
  EXPECT_EQ(d.ParseError().Code, 4u);
  ASSERT_EQ(d.ChildCount(), 1);
  EXPECT_EQ(d.DocumentElement()->Name(), "a");

  ASSERT_FALSE(d.LoadXML("<a><b>x</b>&#65</a>"));
  EXPECT_EQ(d.ParseError().Code, 65535u);
  ASSERT_EQ(d.DocumentElement()->ChildCount(), 1);
  // The element b, built before the reference without a semicolon, stays in the tree, and the
  // failing text adds nothing.
  EXPECT_EQ(d.DocumentElement()->GetText(), "x");

  ASSERT_FALSE(d.LoadXML("<!DOCTYPE b><a/>"));
  EXPECT_EQ(d.DocumentElement(), nullptr);  // the mismatching element is not in the tree
  ASSERT_EQ(d.ChildCount(), 1);
  EXPECT_EQ(d.DocumentType()->Name(), "b");
}

TEST(XmlParser, LoadXMLDocumentKeepsWhatWasBuilt) {
  // A document is returned even though the load fails. It is listed in OrphanRegistry, and the
  // test deletes it itself.
  TMyXMLDocument* d = LoadXMLDocument("<m><record>1</record><record>2</record><record>3");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(OrphanRegistry().Contains(d));
  EXPECT_EQ(d->ParseError().Code, 33u);
  TMyXMLNode* rec = d->DocumentElement()->FindChild("record");
  int n = 0;
  // All three records are present, the unclosed third one included, when walking from the first
  // record through NextSibling.
  for (; rec != nullptr; rec = rec->NextSibling()) ++n;
  EXPECT_EQ(n, 3);
  delete d;
}

// ----- reference texts the decoding cannot find again, and open DOCTYPEs, end

TEST(XmlParser, ReferenceTextsTheDecodingCannotFindAgainEnd) {
  // An uppercase X also starts a hex reference.
  EXPECT_EQ(UnescapeXMLText("&#X41;&#X41;"), "AA");
  // Empty hex and decimal references vanish.
  EXPECT_EQ(UnescapeXMLText("a&#x;b&#;c"), "abc");
  EXPECT_EQ(UnescapeXMLText("&#X;"), "");
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a b='&#X6A;'>&#x;&#X6f;</a>"));
  // The empty &#x; vanishes and &#X6f; decodes to "o".
  EXPECT_EQ(d.DocumentElement()->GetText(), "o");
  EXPECT_EQ(d.DocumentElement()->GetAttribute("b"), "j");
}

// A decoded character that meets an '&' left standing, or a reference that decodes to '&',
// '#', a letter or nothing, takes part in the references and entities around it.
TEST(XmlParser, DecodedCharactersJoinTheReferencesAroundThem) {
  const struct {
    const char* raw;
    const char* decoded;
  } cases[] = {
      {"&l&#116;;", "<"},
      {"&&#35;65;", "A"},
      {"&&#300;#65;", "A"},
      {"&#38;lt;", "<"},
      {"x&#38;#65;", "xA"},
      {"&amp;&#300;#65;", "&#65;"},
      {"&#65;&#x42;&#59;&#35;", "AB;#"},
      {"&#97;mp;", "amp;"},
      {"&&#97;mp;", "&"},
      {"&#233;&#300;&#x6A;&lt;", "\xE9j<"},
  };
  // Each case is checked through UnescapeXMLText and through the parser, both in text and in an
  // attribute. For example, in "&l&#116;;" the &#116; becomes "t", which makes "&lt;", and that in
  // turn becomes "<".
  for (const auto& c : cases) {
    EXPECT_EQ(UnescapeXMLText(c.raw), c.decoded) << c.raw;
    TMyXMLDocument d;
    ASSERT_TRUE(d.LoadXML(std::string("<a v='") + c.raw + "'>" + c.raw + "</a>")) << c.raw;
    EXPECT_EQ(d.DocumentElement()->GetText(), c.decoded) << c.raw;
    EXPECT_EQ(d.DocumentElement()->GetAttribute("v"), c.decoded) << c.raw;
  }
}

TEST(XmlParser, DocTypeReachingTheEndEnds) {
  // Each text ends before the DOCTYPE is finished, whether in the name, the identifiers or the
  // subset, and each gives code 20.
  for (const char* t : {"<!DOCTYPE a", "<!DOCTYPE a ", "<!DOCTYPE a PUBLIC \"x\" \"y\"", "<!DOCTYPE a [",
                        "<!DOCTYPE a []", "<!DOCTYPE a []  x", "<!DOCTYPE a [] [ ] [", "<a><!DOCTYPE "}) {
    TMyXMLDocument d;
    EXPECT_FALSE(d.LoadXML(t)) << t;
    EXPECT_EQ(d.ParseError().Code, 20u) << t;
  }
}

// ----- recycling

TEST(XmlParser, RecycledNodesAreReused) {
  TMyXMLDocument d;
  d.SetRecycleNodes(true);
  ASSERT_TRUE(d.LoadXML("<a x='1'><b>t</b><c/><!--k--></a>"));
  TMyXMLElement* oldRoot = d.DocumentElement();
  // With recycling on, Clear moves the three elements, one text and one comment into the cache
  // instead of freeing them.
  d.Clear();
  EXPECT_EQ(d.DocumentElement(), nullptr);
  EXPECT_EQ(d.ChildCount(), 0);
  EXPECT_EQ(d.Cache().Count(ntElement), 3);
  EXPECT_EQ(d.Cache().Count(ntText), 1);
  EXPECT_EQ(d.Cache().Count(ntComment), 1);
  ASSERT_TRUE(d.LoadXML("<z y='2'>u</z>"));
  // Loading takes nodes from the cache, so the element count drops from 3 to 2 and the text count
  // from 1 to 0.
  EXPECT_EQ(d.DocumentElement(), oldRoot);  // the root was recycled last, so it is taken first
  EXPECT_EQ(d.DocumentElement()->Name(), "z");
  EXPECT_EQ(d.DocumentElement()->GetAttribute("y"), "2");
  // The reused element keeps none of its old attributes.
  EXPECT_EQ(d.DocumentElement()->GetAttribute("x"), "");
  EXPECT_EQ(d.Cache().Count(ntElement), 2);
  EXPECT_EQ(d.Cache().Count(ntText), 0);
  auto e = d.CreateElement("fresh");
  // CreateElement also draws from the cache and returns a node with no old name, children or
  // attributes.
  EXPECT_EQ(d.Cache().Count(ntElement), 1);
  EXPECT_EQ(e->Name(), "fresh");
  EXPECT_EQ(e->ChildCount(), 0);
  EXPECT_EQ(e->AttributeCount(), 0);
  d.SetModified(true);
  EXPECT_EQ(d.GetXML(), "<z y=\"2\">u</z>");
}

TEST(XmlParser, RecyclingAMaterializedTree) {
  TMyXMLDocument d;
  d.SetRecycleNodes(true);
  // Each pass reloads into nodes that the previous load released, and b again ends with exactly
  // two attributes.
  for (int i = 0; i < 5; ++i) {  // reuse in turns
    ASSERT_TRUE(d.LoadXML("<a p='1' q='2'><b r='3'><c>x</c></b><d/></a>"));
    d.DocumentElement()->GetAttributes();
    static_cast<TMyXMLElement*>(d.DocumentElement()->ChildAt(0))->SetAttribute("s", "4");
    EXPECT_EQ(d.DocumentElement()->ChildAt(0)->GetAttributes()->Count(), 2);
  }
  d.Clear();
  TMyXMLDocument f;
  f.SetRecycleNodes(true);
  ASSERT_TRUE(f.LoadXML("<a p='1' q='2'><b r='3'><c>x</c></b><d/></a>"));
  // GetAttributes creates p and q as nodes, and SetAttribute on b leaves r and s as nodes too.
  f.DocumentElement()->GetAttributes();  // attribute nodes exist now
  static_cast<TMyXMLElement*>(f.DocumentElement()->ChildAt(0))->SetAttribute("s", "4");
  f.Clear();
  // Clear caches those four attribute nodes together with the four elements a, b, c and d.
  EXPECT_EQ(f.Cache().Count(ntAttribute), 4);
  EXPECT_EQ(f.Cache().Count(ntElement), 4);
  auto a = f.CreateAttribute("n");
  EXPECT_EQ(a->Name(), "n");
  EXPECT_EQ(a->GetText(), "");
  // CreateAttribute takes one attribute from the cache, which leaves three.
  EXPECT_EQ(f.Cache().Count(ntAttribute), 3);
}

}  // namespace
}  // namespace rudoz::xml
