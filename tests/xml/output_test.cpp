// Plain, indented and canonical output, escaping, the cached text and Modified.
#include <gtest/gtest.h>

#include <string>

#include "xml/my_xml.h"

namespace rudoz::xml {
namespace {

std::string Plain(std::string_view text) {
  TMyXMLDocument d;
  EXPECT_TRUE(d.LoadXML(text)) << d.ParseError().Reason;
  return d.GetXML();
}

std::string Pretty(std::string_view text, bool preserve = false) {
  TMyXMLDocument d;
  d.SetPreserveWhiteSpace(preserve);
  d.SetPrettyPrint(true);
  EXPECT_TRUE(d.LoadXML(text)) << d.ParseError().Reason;
  return d.GetXML();
}

std::string Canonical(std::string_view text, bool comments = false, bool preserve = true) {
  TMyXMLDocument d;
  d.SetPreserveWhiteSpace(preserve);
  EXPECT_TRUE(d.LoadXML(text)) << d.ParseError().Reason;
  return d.GetCanonicalXML(comments);
}

TEST(XmlOutput, PlainWritesStartAndEndTags) {
  // An empty element such as <b/> is written with its own end tag in plain output.
  EXPECT_EQ(Plain("<a><b/></a>"), "<a><b></b></a>");
  // The internal subset of the DOCTYPE is dropped, single-quoted attribute values come out in
  // double quotes, and the CDATA content is written unescaped.
  EXPECT_EQ(Plain("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e 'x'>]><!--c--><a x='1'><![CDATA[<&>]]></a>"),
            "<?xml version=\"1.0\"?><!DOCTYPE a><!--c--><a x=\"1\"><![CDATA[<&>]]></a>");
}

TEST(XmlOutput, IndentedOutput) {
  // Pretty output indents four spaces per level, ends each line with CR LF, and ends the whole
  // text with two CR LF pairs.
  EXPECT_EQ(Pretty("<a><b/></a>"), "<a>\r\n    <b/>\r\n</a>\r\n\r\n");
  EXPECT_EQ(Pretty("<a><b>text</b></a>"), "<a>\r\n    <b>text</b>\r\n</a>\r\n\r\n");
  // In mixed content the text is written straight after the preceding line end with no indent, and
  // the next child's indent follows the text, as in "t        <d/>".
  EXPECT_EQ(Pretty("<?pi d?><!DOCTYPE a><a><!--c--><b><![CDATA[x]]></b><c>t<d/>u</c></a>"),
            "<?pi d?>\r\n<!DOCTYPE a>\r\n<a>\r\n    <!--c-->\r\n    <b>\r\n        <![CDATA[x]]>\r\n    </b>\r\n"
            "    <c>\r\nt        <d/>\r\nu    </c>\r\n</a>\r\n\r\n");
  // with preserved white space the layout text is kept and written as it is
  EXPECT_EQ(Pretty("<a>\n <b/>\n</a>", true), "<a>\r\n\n     <b/>\r\n\n</a>\r\n\r\n");
}

TEST(XmlOutput, Escaping) {
  // A decoded character from &#233; is written back as a decimal reference, the tab, LF and CR
  // from references are written as raw characters, and both quote kinds in the attribute become
  // entities.
  EXPECT_EQ(Plain("<a v='&#233;&amp;&lt;&gt;&quot;&apos;'>&#233; &amp; \t&#10;&#13;x</a>"),
            "<a v=\"&#233;&amp;&lt;&gt;&quot;&apos;\">&#233; &amp; \t\n\rx</a>");
  EXPECT_EQ(EscapeXMLText("a\tb\nc\rd"), "a\tb\nc\rd");
  // Control bytes other than tab, LF and CR, and also byte 127, become decimal references.
  EXPECT_EQ(EscapeXMLText("\x01\x08\x0B\x0C\x0E\x1F\x7F"), "&#1;&#8;&#11;&#12;&#14;&#31;&#127;");
  EXPECT_EQ(EscapeXMLText("\xE9\xE9"), "&#233;&#233;");
  // non-ASCII bytes are written as references to their Unicode code points
  EXPECT_EQ(EscapeXMLText("\x80\x96\x81\xFF"), "&#8364;&#8211;&#129;&#255;");
  // All five special characters are replaced by entities, both quote kinds included.
  EXPECT_EQ(EscapeXMLText("&<>\"'"), "&amp;&lt;&gt;&quot;&apos;");
  // For every byte from 1 to 255, the escaped form read back through UnescapeXMLText gives that
  // byte again. This includes the bytes whose references point to code points above 255.
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(UnescapeXMLText(EscapeXMLText(one)), one) << b;
  }
}

TEST(XmlOutput, CanonicalEscaping) {
  // For canonical text, &, < and > are escaped and CR becomes &#xD;, while the double quote and
  // the tab stay as they are.
  EXPECT_EQ(EscapeCanonicalText("a&b<c>d\re\"f\tg"), "a&amp;b&lt;c&gt;d&#xD;e\"f\tg");
  // For a canonical attribute, > and the apostrophe stay, while the double quote, tab, LF and CR
  // are escaped, the last three in hex.
  EXPECT_EQ(EscapeCanonicalAttr("a&b<c>d\"e\tf\ng\rh'"), "a&amp;b&lt;c>d&quot;e&#x9;f&#xA;g&#xD;h'");
  // CR LF and a lone CR each count as a line end, and any run of line ends collapses to a single
  // LF; for example "\r\r\n" becomes "\n".
  EXPECT_EQ(NormalizeLineEnds("a\r\n\r\nb\rc\n\nd\r\r\ne"), "a\nb\nc\nd\ne");
  EXPECT_EQ(NormalizeLineEnds("\n"), "\n");
}

TEST(XmlOutput, CanonicalForms) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a v='x&#9;y'>1&#13;2<![CDATA[p\rq<]]></a>"));
  // a tab in an attribute, a CR in a CDATA section; a text node's CR is a line end first
  EXPECT_EQ(d.GetCanonicalXML(false), "<a v=\"x&#x9;y\">1\n2p&#xD;q&lt;</a>");
  EXPECT_EQ(d.DocumentElement()->GetCanonicalXML(false), "<a v=\"x&#x9;y\">1\n2p&#xD;q&lt;</a>");
}

TEST(XmlOutput, CanonicalDocumentDropsDeclarationDocTypeCommentsAndBlankLines) {
  const std::string text =
      "<?xml version=\"1.0\"?>\r\n<!DOCTYPE a>\r\n<!--top-->\r\n<a>\r\n\r\n\r\n<!--in-->x\r\n\r\ny</a>\r\n";
  // Without comments, the declaration, DOCTYPE and both comments disappear, the three blank lines
  // inside a shrink to a single LF, and the line end after the root is gone.
  EXPECT_EQ(Canonical(text), "<a>\nx\ny</a>");
  // With comments, the top-level comment is kept and followed by an LF before the root.
  EXPECT_EQ(Canonical(text, true), "<!--top-->\n<a>\n<!--in-->x\ny</a>");
  // The declaration written as "XML" is still left out, and the PI data loses its leading and
  // trailing blanks while its CR LF becomes LF.
  EXPECT_EQ(Canonical("<?XML v?><?pi   a\r\n b  ?><a/><?pi2?>", false, false), "<?pi a\n b?><a></a>");
}

TEST(XmlOutput, CanonicalAttributeOrderAndNamespaces) {
  // Namespace declarations come first with the default one leading, then the unprefixed
  // attributes, then the prefixed ones, each group here in the order of its names.
  EXPECT_EQ(Canonical("<e b:y='1' a:x='2' z='3' xmlns:b='u2' xmlns='d' xmlns:a='u1' c='4'/>"),
            "<e xmlns=\"d\" xmlns:a=\"u1\" xmlns:b=\"u2\" c=\"4\" z=\"3\" a:x=\"2\" b:y=\"1\"></e>");
  // repeated on a child with the same value (ignoring case): dropped
  EXPECT_EQ(Canonical("<a xmlns:p='http://U'><b xmlns:p='http://u'/><c xmlns:p='v'/></a>"),
            "<a xmlns:p=\"http://U\"><b></b><c xmlns:p=\"v\"></c></a>");
  // the empty default namespace is dropped when no ancestor declares a default namespace
  EXPECT_EQ(Canonical("<a><b xmlns=''/></a>"), "<a><b></b></a>");
  // The empty default inside a non-empty default is kept once; c's repeat of it is dropped.
  EXPECT_EQ(Canonical("<a xmlns='u'><b xmlns=''><c xmlns=''/></b></a>"),
            "<a xmlns=\"u\"><b xmlns=\"\"><c></c></b></a>");
  // the element's own list is not changed
  TMyXMLDocument d;
  // b repeats its parent's default namespace, which is the case canonical output leaves out.
  ASSERT_TRUE(d.LoadXML("<a xmlns='u'><b xmlns='u' z='1'/></a>"));
  d.GetCanonicalXML(false);
  auto* b = static_cast<TMyXMLElement*>(d.DocumentElement()->ChildAt(0));
  // Two attributes remain, because canonical writing leaves b's redundant xmlns in its list.
  EXPECT_EQ(b->AttributeCount(), 2);
  EXPECT_EQ(d.GetXML(), "<a xmlns=\"u\"><b xmlns=\"u\" z=\"1\"></b></a>");
  // a subtree written alone still sees the declarations above it
  EXPECT_EQ(b->GetCanonicalXML(false), "<b z=\"1\"></b>");
}

TEST(XmlOutput, CanonicalDocumentIsUtf8) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a v='\xE9'>\x80 &#8364; &#169;</a>"));
  // Canonical document output converts ANSI code page bytes to UTF-8. Byte E9 becomes C3 A9, and
  // both the raw 0x80 and &#8364; come out as the same three UTF-8 bytes.
  EXPECT_EQ(d.GetCanonicalXML(false), "<a v=\"\xC3\xA9\">\xE2\x82\xAC \xE2\x82\xAC \xC2\xA9</a>");
  // a single node's canonical text stays in the ANSI code page
  EXPECT_EQ(d.DocumentElement()->GetCanonicalXML(false), "<a v=\"\xE9\">\x80 \x80 \xA9</a>");
}

TEST(XmlOutput, CachedTextFollowsModified) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a b='1'>t</a>"));
  // Modified is true right after a successful load.
  EXPECT_TRUE(d.Modified());
  EXPECT_EQ(d.GetXML(), "<a b=\"1\">t</a>");
  // GetXML rebuilds the cached text and clears Modified.
  EXPECT_FALSE(d.Modified());
  d.DocumentElement()->GetAttributeNode("b")->SetText("2");
  static_cast<TMyXMLText*>(d.DocumentElement()->ChildAt(0))->SetText("u");
  EXPECT_EQ(d.GetXML(), "<a b=\"1\">t</a>");  // not regenerated: nothing set Modified
  d.SetPrettyPrint(true);
  // Turning pretty print on does not set Modified either, so the old cached text is still
  // returned.
  EXPECT_EQ(d.GetXML(), "<a b=\"1\">t</a>");
  d.SetModified(true);
  // The text is rebuilt only after SetModified(true), and it now shows both SetText values with
  // the pretty line ends.
  EXPECT_EQ(d.GetXML(), "<a b=\"2\">u</a>\r\n\r\n");
  d.DocumentElement()->AppendChild(d.CreateComment("c"));
  // AppendChild leads to a rebuilt text without an explicit SetModified call.
  EXPECT_EQ(d.GetXML(), "<a b=\"2\">\r\nu    <!--c-->\r\n</a>\r\n\r\n");
}

TEST(XmlOutput, ProcessingInstructionWithEmptyData) {
  TMyXMLDocument d;
  d.AppendChild(d.CreateProcessingInstruction("pi", ""));
  d.AppendChild(d.CreateElement("a"));
  // Plain output writes a blank after the target even when the data is empty, while canonical
  // output does not.
  EXPECT_EQ(d.GetXML(), "<?pi ?><a></a>");
  EXPECT_EQ(d.GetCanonicalXML(false), "<?pi?><a></a>");
}

TEST(XmlOutput, InnerXMLLeavesOutTheNodesOwnMarkup) {
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<!DOCTYPE a><a x='&amp;1'><b>t</b><!--c--><![CDATA[d]]></a>"));
  TMyXMLElement* a = d.DocumentElement();
  EXPECT_EQ(a->GetInnerXML(), "<b>t</b><!--c--><![CDATA[d]]>");
  // An attribute's inner XML is its escaped value, and its GetXML adds the name and the double
  // quotes.
  EXPECT_EQ(a->GetAttributeNode("x")->GetInnerXML(), "&amp;1");
  EXPECT_EQ(a->GetAttributeNode("x")->GetXML(), "x=\"&amp;1\"");
  // The inner XML of a comment and of a CDATA section is their content without the delimiters.
  EXPECT_EQ(a->ChildAt(1)->GetInnerXML(), "c");
  EXPECT_EQ(a->ChildAt(2)->GetInnerXML(), "d");
  EXPECT_EQ(d.DocumentType()->GetInnerXML(), "");
  EXPECT_EQ(d.GetInnerXML(), "<!DOCTYPE a><a x=\"&amp;1\"><b>t</b><!--c--><![CDATA[d]]></a>");
  auto pi = d.CreateProcessingInstruction("t", "data");
  // A PI's inner XML starts with the blank that separates the target from the data.
  EXPECT_EQ(pi->GetInnerXML(), " data");
}

TEST(XmlOutput, KeptEntitiesAreWrittenAsStored) {
  TMyXMLDocument d;
  d.SetKeepEntities(true);
  ASSERT_TRUE(d.LoadXML("<a v='&lt;'>&amp;&#65</a>"));
  // A kept raw value is escaped again on writing, so &lt; becomes &amp;lt;. The &#65 without a
  // semicolon is written as &amp;#65 without raising.
  EXPECT_EQ(d.GetXML(), "<a v=\"&amp;lt;\">&amp;amp;&amp;#65</a>");  // writing never fails
  TMyXMLDocument back;
  ASSERT_TRUE(back.LoadXML(d.GetXML()));
  // Reading the output back gives the stored raw text as a plain value.
  EXPECT_EQ(back.DocumentElement()->GetAttribute("v"), "&lt;");
  EXPECT_EQ(back.DocumentElement()->GetText(), "&amp;&#65");
}

TEST(XmlOutput, PlainOutputReadsBackTheSame) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<!DOCTYPE m>\r\n<m>\r\n  <record id=\"1\" t='\xE9&#x80;'>"
      "\r\n    <problem>Caf\xE9 &amp; &lt;b&gt; \x80 &#8364; &#x9;.</problem>\r\n    <e/>\r\n    <!-- x -->"
      "<![CDATA[ <raw> ]]>\r\n  </record>\r\n</m>\r\n";
  // For both white space modes, reading the plain output again gives the same plain output and the
  // same canonical text with comments.
  for (bool preserve : {false, true}) {
    TMyXMLDocument d;
    d.SetPreserveWhiteSpace(preserve);
    ASSERT_TRUE(d.LoadXML(text));
    const std::string first = d.GetXML();
    TMyXMLDocument again;
    again.SetPreserveWhiteSpace(preserve);
    ASSERT_TRUE(again.LoadXML(first)) << again.ParseError().Reason;
    EXPECT_EQ(again.GetXML(), first);
    EXPECT_EQ(again.GetCanonicalXML(true), d.GetCanonicalXML(true));
  }
  // Trimming works on the text as written: a blank that a reference put at the end of a text
  // is kept, written as it is, and trimmed when the output is read again.
  TMyXMLDocument d;
  ASSERT_TRUE(d.LoadXML("<a>x&#9;</a>"));
  EXPECT_EQ(d.GetXML(), "<a>x\t</a>");
  TMyXMLDocument again;
  ASSERT_TRUE(again.LoadXML(d.GetXML()));
  // The default mode does not preserve white space, so the raw tab now at the end of the text is
  // trimmed on reload.
  EXPECT_EQ(again.GetXML(), "<a>x</a>");
}

}  // namespace
}  // namespace rudoz::xml
