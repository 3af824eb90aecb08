// Canonical output compared with libxml2's canonical form (xmlC14NDocDumpMemory, inclusive
// Canonical XML 1.0), which serves as the reference here and nowhere else.
//
// The model's canonical form differs from Canonical XML in these listed ways:
//  T  nodes outside the document element are not separated by line ends;
//  B  every run of line ends collapses into one LF, inside text content too;
//  R  a CR in text (also from a character reference) is a line end, written as LF, not &#xD;;
//  P  processing-instruction data loses blanks at its end;
//  O  prefixed attributes are ordered by prefix, not by namespace URI;
//  N  a namespace declaration is dropped when any ancestor declares the same name with a value
//     equal ignoring case (Canonical XML looks at the nearest declaration, case-sensitively);
//  D  the document type is not read: no default attributes, no normalisation of attributes
//     declared with a tokenised type, no expansion of declared entities;
//  L  line ends and white space inside attribute values and CDATA sections are kept as written
//     (an XML parser normalises them while reading);
//  U  a character reference to a character outside Windows-1252 decodes to nothing.
// Cases without any of these features must give exactly libxml2's bytes.
#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <string>

#include "../../../bench/xml/xml_docs.h"
#include "xml/my_xml.h"

namespace rudoz::xml {
namespace {

// libxml2's canonical form of a Windows-1252 text (DTD attribute defaults applied and entities
// expanded, as Canonical XML asks), or "<error>".
std::string Reference(const std::string& text, bool comments) {
  xmlDocPtr doc =
      xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "windows-1252",
                    XML_PARSE_NONET | XML_PARSE_DTDATTR | XML_PARSE_NOENT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (doc == nullptr) return "<error>";
  xmlChar* out = nullptr;
  const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, comments ? 1 : 0, &out);
  std::string s = n < 0 ? "<error>" : std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
  xmlFree(out);
  xmlFreeDoc(doc);
  return s;
}

std::string Ours(const std::string& text, bool comments) {
  TMyXMLDocument d;
  d.SetPreserveWhiteSpace(true);  // Canonical XML keeps all white space
  if (!d.LoadXML(text)) return "<error: " + d.ParseError().Reason + ">";
  return d.GetCanonicalXML(comments);
}

struct Case {
  const char* name;
  std::string input;
  bool comments;
  std::string reference;  // Canonical XML, as libxml2 gives it
  std::string ours;       // empty: the same as the reference
  const char* differences;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class XmlCanonical : public ::testing::TestWithParam<Case> {};

TEST_P(XmlCanonical, AgainstLibxml2) {
  const Case& c = GetParam();
  EXPECT_EQ(Reference(c.input, c.comments), c.reference);
  const std::string ours = Ours(c.input, c.comments);
  if (c.ours.empty()) {
    EXPECT_EQ(ours, c.reference);
  } else {
    EXPECT_EQ(ours, c.ours);
    EXPECT_NE(ours, c.reference);
    EXPECT_STRNE(c.differences, "");
  }
}

// The examples of the W3C Canonical XML 1.0 recommendation (section 3), and a few more.
const std::string kPIs =
    "<?xml version=\"1.0\"?>\n\n<?xml-stylesheet   href=\"doc.xsl\"\n   type=\"text/xsl\"   ?>\n\n"
    "<!DOCTYPE doc SYSTEM \"doc.dtd\">\n\n<doc>Hello, world!<!-- Comment 1 --></doc>\n\n"
    "<?pi-without-data     ?>\n\n<!-- Comment 2 -->\n\n<!-- Comment 3 -->\n";

const std::string kWhiteSpace =
    "<doc>\n   <clean>   </clean>\n   <dirty>   A   B   </dirty>\n   <mixed>\n      A\n"
    "      <clean>   </clean>\n      B\n      <dirty>   A   B   </dirty>\n      C\n   </mixed>\n</doc>";

const std::string kTags =
    "<!DOCTYPE doc [<!ATTLIST e9 attr CDATA \"default\">]>\n<doc>\n   <e1   />\n   <e2   ></e2>\n"
    "   <e3   name = \"elem3\"   id=\"elem3\"   />\n   <e4   name=\"elem4\"   id=\"elem4\"   ></e4>\n"
    "   <e5 a:attr=\"out\" b:attr=\"sorted\" attr2=\"all\" attr=\"I'm\"\n      xmlns:b=\"http://www.ietf.org\"\n"
    "      xmlns:a=\"http://www.w3.org\"\n      xmlns=\"http://example.org\"/>\n"
    "   <e6 xmlns=\"\" xmlns:a=\"http://www.w3.org\">\n      <e7 xmlns=\"http://www.ietf.org\">\n"
    "         <e8 xmlns=\"\" xmlns:a=\"http://www.w3.org\">\n"
    "            <e9 xmlns=\"\" xmlns:a=\"http://www.ietf.org\"/>\n         </e8>\n      </e7>\n   </e6>\n</doc>";

const std::string kTagsHead =
    "<doc>\n   <e1></e1>\n   <e2></e2>\n   <e3 id=\"elem3\" name=\"elem3\"></e3>\n"
    "   <e4 id=\"elem4\" name=\"elem4\"></e4>\n";
const std::string kTagsReference =
    kTagsHead +
    "   <e5 xmlns=\"http://example.org\" xmlns:a=\"http://www.w3.org\" xmlns:b=\"http://www.ietf.org\" attr=\"I'm\" "
    "attr2=\"all\" b:attr=\"sorted\" a:attr=\"out\"></e5>\n   <e6 xmlns:a=\"http://www.w3.org\">\n"
    "      <e7 xmlns=\"http://www.ietf.org\">\n         <e8 xmlns=\"\">\n"
    "            <e9 xmlns:a=\"http://www.ietf.org\" attr=\"default\"></e9>\n         </e8>\n      </e7>\n"
    "   </e6>\n</doc>";
const std::string kTagsOurs =
    kTagsHead +
    "   <e5 xmlns=\"http://example.org\" xmlns:a=\"http://www.w3.org\" xmlns:b=\"http://www.ietf.org\" attr=\"I'm\" "
    "attr2=\"all\" a:attr=\"out\" b:attr=\"sorted\"></e5>\n   <e6 xmlns:a=\"http://www.w3.org\">\n"
    "      <e7 xmlns=\"http://www.ietf.org\">\n         <e8>\n"
    "            <e9 xmlns:a=\"http://www.ietf.org\"></e9>\n         </e8>\n      </e7>\n   </e6>\n</doc>";

const std::string kCharacters =
    "<!DOCTYPE doc [\n<!ATTLIST normId id ID #IMPLIED>\n<!ATTLIST normNames attr NMTOKENS #IMPLIED>\n]>\n<doc>\n"
    "   <text>First line&#x0d;&#10;Second line</text>\n   <value>&#x32;</value>\n"
    "   <compute><![CDATA[value>\"0\" && value<\"10\" ?\"valid\":\"error\"]]></compute>\n"
    "   <compute expr='value>\"0\" &amp;&amp; value&lt;\"10\" ?\"valid\":\"error\"'>valid</compute>\n"
    "   <norm attr=' &apos;   &#x20;&#13;&#xa;&#9;   &apos; '/>\n"
    "   <normNames attr='   A   &#x20;&#13;&#xa;&#9;   B   '/>\n"
    "   <normId id=' &apos;   &#x20;&#13;&#xa;&#9;   &apos; '/>\n</doc>";
const std::string kCharactersMiddle =
    "   <value>2</value>\n   <compute>value&gt;\"0\" &amp;&amp; value&lt;\"10\" ?\"valid\":\"error\"</compute>\n"
    "   <compute expr=\"value>&quot;0&quot; &amp;&amp; value&lt;&quot;10&quot; ?&quot;valid&quot;:&quot;error&quot;\">"
    "valid</compute>\n   <norm attr=\" '    &#xD;&#xA;&#x9;   ' \"></norm>\n";
const std::string kCharactersReference = "<doc>\n   <text>First line&#xD;\nSecond line</text>\n" + kCharactersMiddle +
                                         "   <normNames attr=\"A &#xD;&#xA;&#x9; B\"></normNames>\n"
                                         "   <normId id=\"' &#xD;&#xA;&#x9; '\"></normId>\n</doc>";
const std::string kCharactersOurs = "<doc>\n   <text>First line\nSecond line</text>\n" + kCharactersMiddle +
                                    "   <normNames attr=\"   A    &#xD;&#xA;&#x9;   B   \"></normNames>\n"
                                    "   <normId id=\" '    &#xD;&#xA;&#x9;   ' \"></normId>\n</doc>";

INSTANTIATE_TEST_SUITE_P(
    Examples, XmlCanonical,
    ::testing::Values(
        Case{"PIsCommentsOutsideTheElement", kPIs, false,
             "<?xml-stylesheet href=\"doc.xsl\"\n   type=\"text/xsl\"   ?>\n<doc>Hello, world!</doc>\n"
             "<?pi-without-data?>",
             "<?xml-stylesheet href=\"doc.xsl\"\n   type=\"text/xsl\"?>\n<doc>Hello, world!</doc>\n<?pi-without-data?>",
             "P"},
        Case{
            "PIsCommentsOutsideTheElementWithComments", kPIs, true,
            "<?xml-stylesheet href=\"doc.xsl\"\n   type=\"text/xsl\"   ?>\n<doc>Hello, world!<!-- Comment 1 --></doc>\n"
            "<?pi-without-data?>\n<!-- Comment 2 -->\n<!-- Comment 3 -->",
            "<?xml-stylesheet href=\"doc.xsl\"\n   type=\"text/xsl\"?>\n<doc>Hello, world!<!-- Comment 1 --></doc>\n"
            "<?pi-without-data?>\n<!-- Comment 2 -->\n<!-- Comment 3 -->",
            "P"},
        Case{"WhiteSpaceInContent", kWhiteSpace, false, kWhiteSpace, "", ""},
        Case{"StartAndEndTags", kTags, false, kTagsReference, kTagsOurs, "O N D"},
        Case{"CharacterModificationsAndReferences", kCharacters, false, kCharactersReference, kCharactersOurs, "R D"},
        Case{"EntityReferences", "<!DOCTYPE doc [<!ENTITY ent1 \"Hello\">]>\n<doc>&ent1;, world!</doc>", false,
             "<doc>Hello, world!</doc>", "<doc>&amp;ent1;, world!</doc>", "D"},
        Case{"Utf8Encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<doc>&#169;</doc>", false,
             "<doc>\xC2\xA9</doc>", "", ""},
        Case{"Windows1252Text", "<a t=\"\x80\xE9&#8364;\">\x93x\x94 &#x2013; \xFF</a>", false,
             "<a t=\"\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC\">\xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x93 \xC3\xBF</a>", "", ""},
        Case{"Namespaces",
             "<a xmlns=\"http://u\" xmlns:p=\"http://v\"><p:b p:c=\"1\" d=\"2\" xmlns:p=\"http://v\"/><c "
             "xmlns=\"\"/></a>",
             false, "<a xmlns=\"http://u\" xmlns:p=\"http://v\"><p:b d=\"2\" p:c=\"1\"></p:b><c xmlns=\"\"></c></a>",
             "", ""},
        Case{"NamespaceCase", "<a xmlns:p=\"http://X\"><b xmlns:p=\"http://x\"/></a>", false,
             "<a xmlns:p=\"http://X\"><b xmlns:p=\"http://x\"></b></a>", "<a xmlns:p=\"http://X\"><b></b></a>", "N"},
        Case{"TopLevelNodes", "<!--a--><r/><?p d?>", true, "<!--a-->\n<r></r>\n<?p d?>", "<!--a--><r></r><?p d?>", "T"},
        Case{"BlankLines", "<r>a\n\n\nb</r>", false, "<r>a\n\n\nb</r>", "<r>a\nb</r>", "B"},
        Case{"AttributeLineEnds", "<r a=\"x\r\ny\tz\"><![CDATA[p\r\nq]]></r>", false, "<r a=\"x y z\">p\nq</r>",
             "<r a=\"x&#xD;&#xA;y&#x9;z\">p&#xD;\nq</r>", "L"},
        Case{"UnmappableReference", "<r>&#x4E2D;&#150;x</r>", false, "<r>\xE4\xB8\xAD\xC2\x96x</r>", "<r>x</r>", "U"}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Larger documents without any listed feature: byte for byte the same.
TEST(XmlCanonicalCorpus, LedgerAndCatalogue) {
  for (const std::string& doc : {bench::MakeLedger(64 * 1024, 99), bench::MakeCatalogue(20, 3)}) {
    for (bool comments : {false, true}) {
      const std::string reference = Reference(doc, comments);
      ASSERT_NE(reference, "<error>");
      EXPECT_EQ(Ours(doc, comments), reference);
    }
  }
}

// Random documents built from the features both forms share.
std::string RandomDocument(bench::Rng& r) {
  static constexpr std::string_view kText[] = {"a",      "B c",  "&amp;", "&lt;",     "&gt;",     "&quot;",
                                               "&apos;", "\xE9", "\x80",  "&#233;",   "&#x20AC;", "&#65;",
                                               "\t",     "\n",   " ",     "\x93q\x94"};
  static constexpr std::string_view kNames[] = {"a", "b", "item", "x-y", "z.1", "_u", "k\xE9"};
  auto text = [&](std::string& out, unsigned n) {
    for (unsigned i = 0; i < n; ++i) out += kText[r.Below(16)];
  };
  std::string d;
  std::vector<std::string> open;
  auto start = [&]() {
    std::string name(kNames[r.Below(7)]);
    d += '<' + name;
    const unsigned attrs = r.Below(4);
    for (unsigned i = 0; i < attrs; ++i) {
      d += " at" + std::to_string(i) + "=\"";
      for (unsigned k = r.Below(4); k > 0; --k) {
        std::string_view t = kText[r.Below(16)];
        d += t == "\t" || t == "\n" ? std::string_view("&#x9;") : t;
      }
      d += '"';
    }
    if (r.Below(4) == 0) {
      d += "/>";
    } else {
      d += '>';
      open.push_back(name);
    }
  };
  start();
  for (unsigned steps = 0; !open.empty() && steps < 60; ++steps) {
    switch (r.Below(6)) {
      case 0:
      case 1:
        text(d, 1 + r.Below(3));
        break;
      case 2:
        if (open.size() < 6) start();
        break;
      case 3:
        d += "<!--" + std::string(kNames[r.Below(7)]) + " -->";
        break;
      case 4:
        d += "<![CDATA[<x> & " + std::string(kNames[r.Below(7)]) + "]]>";
        break;
      default:
        d += "</" + open.back() + '>';
        open.pop_back();
    }
    // keep clear of blank lines
    while (d.find("\n\n") != std::string::npos) d.replace(d.find("\n\n"), 2, "\n ");
  }
  while (!open.empty()) {
    d += "</" + open.back() + '>';
    open.pop_back();
  }
  return d;
}

TEST(XmlCanonicalCorpus, RandomDocuments) {
  bench::Rng r(4711);
  for (int i = 0; i < 400; ++i) {
    const std::string doc = RandomDocument(r);
    const bool comments = (i % 2) == 1;
    const std::string reference = Reference(doc, comments);
    ASSERT_NE(reference, "<error>") << doc;
    ASSERT_EQ(Ours(doc, comments), reference) << doc;
  }
}

}  // namespace
}  // namespace rudoz::xml
