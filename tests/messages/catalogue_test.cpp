// The catalogue's record rules: which records are kept, how each field is read, the order and
// the look-up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "messages/error_messenger.h"
#include "xml/my_xml.h"

namespace rudoz::messages {
namespace {

// A record with the three required texts and the given code, plus extra child elements.
std::string Record(const std::string& code, const std::string& extra = "", const std::string& tag = "record") {
  // The optional extra elements go after the three required texts, inside an element named by tag.
  return "<" + tag + "><code>" + code +
         "</code><area>DB Access</area><functionality>Test</functionality><internal_message>m</internal_message>" +
         extra + "</" + tag + ">";
}

void Load(TErrorMessenger& m, const std::string& xml) {
  // The unique_ptr owns the parsed document and deletes it when Load returns.
  std::unique_ptr<xml::TMyXMLDocument> doc(xml::LoadXMLDocument(xml));
  m.LoadFromDocument(*doc);
}

std::vector<int> Codes(const TErrorMessenger& m) {
  std::vector<int> codes;
  // Codes are taken in list order, so the expectations also check the order the load left.
  for (const TErrorMessage& e : m.Messages) codes.push_back(e.Code);
  return codes;
}

struct RecordsCase {
  const char* name;
  std::string xml;
  std::vector<int> codes;  // empty: the load fails
};

// Runs the same record test once for each RecordsCase below.
class CatalogueRecords : public ::testing::TestWithParam<RecordsCase> {};

TEST_P(CatalogueRecords, KeepTheValidRecordsSortedByCode) {
  TErrorMessenger m;
  // A record with code 99 is placed first, to show that a load replaces the whole list.
  m.Messages.push_back(TErrorMessage{.Code = 99});
  // An empty code list marks a case whose load must throw.
  if (GetParam().codes.empty()) {
    try {
      Load(m, GetParam().xml);
      FAIL() << "loaded";
    } catch (const EErrorMsngrLoadError& e) {
      EXPECT_STREQ(e.what(), "Error initializing messaging system.");
    }
    // A failed load leaves no records at all, not even the one placed before it.
    EXPECT_TRUE(m.Messages.empty());
  } else {
    Load(m, GetParam().xml);
    EXPECT_EQ(Codes(m), GetParam().codes);
  }
}

// The three records below each lack one required text.
const std::string kNoArea =
    "<record><code>5</code><functionality>f</functionality><internal_message>m</internal_message></record>";
const std::string kNoFunctionality =
    "<record><code>6</code><area>a</area><internal_message>m</internal_message></record>";
const std::string kNoInternal = "<record><code>7</code><area>a</area><functionality>f</functionality></record>";
// An empty area is treated like a missing one.
const std::string kEmptyArea =
    "<record><code>8</code><area></area><functionality>f</functionality><internal_message>m</internal_message></"
    "record>";
// Tag names are matched case sensitively, so CODE gives the record no code.
const std::string kCapitalTags =
    "<record><CODE>9</CODE><area>a</area><functionality>f</functionality><internal_message>m</internal_message></"
    "record>";

// Only positive codes are kept, so 0, -4 and "abc" are dropped. "$10" reads as 16 and "0x11" as
// 17, a leading blank is allowed, and trailing text such as "19x" drops the record. Duplicates
// stay and sort next to each other. A document broken after complete records keeps those records.
// A load that keeps no record fails, whether the XML broke before the first record, every record
// was invalid, no record element exists, there is no document element, or the input is not XML.
INSTANTIATE_TEST_SUITE_P(
    Rules, CatalogueRecords,
    ::testing::Values(
        RecordsCase{"sorted", "<m>" + Record("30") + Record("10") + Record("20") + "</m>", {10, 20, 30}},
        RecordsCase{"invalid_dropped",
                    "<m>" + kNoArea + kNoFunctionality + kNoInternal + kEmptyArea + kCapitalTags + Record("0") +
                        Record("-4") + Record("abc") + Record("12") + "</m>",
                    {12}},
        RecordsCase{"hex_and_blanks",
                    "<m>" + Record("$10") + Record("0x11") + Record(" 18") + Record("19x") + "</m>",
                    {16, 17, 18}},
        RecordsCase{"duplicates_stay", "<m>" + Record("4") + Record("4") + Record("3") + "</m>", {3, 4, 4}},
        // the first "record" starts the list; every later sibling is read, whatever its name
        RecordsCase{"siblings",
                    "<m>" + Record("1", "", "note") + Record("2") + "<!-- c -->" + Record("3", "", "other") + "</m>",
                    {2, 3}},
        RecordsCase{"broken_after_some", "<m>" + Record("2") + Record("1") + "<record><code>3</code><area", {1, 2}},
        RecordsCase{"broken_before_first", "<m><record><code>1</code><are", {}},
        RecordsCase{"only_invalid", "<m>" + kNoArea + kNoInternal + "</m>", {}},
        RecordsCase{"no_record_element", "<m><entry><code>1</code></entry></m>", {}},
        RecordsCase{"no_document_element", "<?xml version=\"1.0\"?>", {}}, RecordsCase{"not_xml", "just text", {}}),
    [](const ::testing::TestParamInfo<RecordsCase>& info) { return info.param.name; });

// Each known tag fills its field and an unknown tag is ignored. "True", "1" and "tRuE" all read as
// true.
TEST(CatalogueFields, EveryTagFillsItsField) {
  TErrorMessenger m;
  Load(m, "<m>" +
              Record("160000",
                     "<problem>P %s</problem><solution>S</solution><problemheading>PH</problemheading>"
                     "<solutionheading>SH</solutionheading><internal_description>ID</internal_description>"
                     "<notes>N</notes><hide_code>True</hide_code><help_id>77</help_id>"
                     "<dont_show_me_again_text>D</dont_show_me_again_text>"
                     "<show_dont_show_me_again>1</show_dont_show_me_again><show_kb_link>tRuE</show_kb_link>"
                     "<unknown>x</unknown>") +
              "</m>");
  ASSERT_EQ(m.Messages.size(), 1u);
  const TErrorMessage& e = m.Messages[0];
  EXPECT_EQ(e.Code, 160000);
  EXPECT_EQ(e.Problem, "P %s");
  EXPECT_EQ(e.Solution, "S");
  EXPECT_EQ(e.ProblemHeading, "PH");
  EXPECT_EQ(e.SolutionHeading, "SH");
  EXPECT_EQ(e.Area, "DB Access");
  EXPECT_EQ(e.InternalDescription, "ID");
  EXPECT_EQ(e.InternalMessage, "m");
  EXPECT_EQ(e.Notes, "N");
  EXPECT_EQ(e.Functionality, "Test");
  EXPECT_TRUE(e.HideCode);
  EXPECT_EQ(e.HelpId, 77);
  EXPECT_EQ(e.DontShowAgainText, "D");
  EXPECT_TRUE(e.ShowDontShowAgain);
  EXPECT_TRUE(e.ShowKBLink);
}

// Holds the extra XML and the expected HelpId, HideCode and Problem.
struct FieldCase {
  const char* extra;
  std::int32_t helpId;
  bool hideCode;
  const char* problem;
};

class CatalogueFieldValues : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CatalogueFieldValues, AreReadAsThePlatformConvertsThem) {
  TErrorMessenger m;
  Load(m, "<m>" + Record("1", GetParam().extra) + "</m>");
  ASSERT_EQ(m.Messages.size(), 1u);
  EXPECT_EQ(m.Messages[0].HelpId, GetParam().helpId);
  EXPECT_EQ(m.Messages[0].HideCode, GetParam().hideCode);
  EXPECT_EQ(m.Messages[0].Problem, GetParam().problem);
}

// A help_id that is absent, 0 or not a number reads as -1, while a negative number such as -5 is
// kept. hide_code is true for a non-zero number such as 2.5 but false for 0, "yes", "FALSE" or an
// empty element. CDATA keeps its markup as literal text, and escaped entities are decoded.
INSTANTIATE_TEST_SUITE_P(
    Values, CatalogueFieldValues,
    ::testing::Values(
        FieldCase{"", -1, false, ""},                      // absent
        FieldCase{"<help_id>0</help_id>", -1, false, ""},  // 0 is no help context
        FieldCase{"<help_id>seven</help_id>", -1, false, ""},
        FieldCase{"<help_id>-5</help_id><hide_code>2.5</hide_code>", -5, true, ""},
        FieldCase{"<hide_code>0</hide_code>", -1, false, ""}, FieldCase{"<hide_code>yes</hide_code>", -1, false, ""},
        FieldCase{"<hide_code>FALSE</hide_code>", -1, false, ""}, FieldCase{"<hide_code/>", -1, false, ""},
        // text fields: children joined, an empty child giving one carriage return
        FieldCase{"<problem>first<br/>second</problem>", -1, false, "first\rsecond"},
        FieldCase{"<problem>a<br/><br/>b<i>c</i></problem>", -1, false, "a\r\rbc"},
        FieldCase{"<problem><![CDATA[Connect to <b>%s</b>]]></problem>", -1, false, "Connect to <b>%s</b>"},
        FieldCase{"<problem>x &lt;b&gt;y&lt;/b&gt;</problem>", -1, false, "x <b>y</b>"},
        FieldCase{"<problem></problem>", -1, false, ""}, FieldCase{"<problem/>", -1, false, ""},
        // the first occurrence of a tag is overwritten by a later one
        FieldCase{"<problem>old</problem><problem>new</problem>", -1, false, "new"}));

// Codes go in from 2000 down to 2, so the list comes out ascending only if the load sorts it.
// Every id from 0 to 2001 is then looked up: each even id from 2 finds its record, while 0, the
// odd ids and 2001 give null.
TEST(CatalogueLookUp, FindsEveryCodeByHalving) {
  std::string xml = "<m>";
  for (int code = 2000; code >= 2; code -= 2) xml += Record(std::to_string(code));
  xml += "</m>";
  TErrorMessenger m;
  Load(m, xml);
  ASSERT_EQ(m.Messages.size(), 1000u);
  for (int id = 0; id <= 2001; ++id) {
    const TErrorMessage* e = m.FindMessage(id);
    if (id >= 2 && id % 2 == 0) {
      ASSERT_NE(e, nullptr) << id;
      EXPECT_EQ(e->Code, id);
    } else {
      EXPECT_EQ(e, nullptr) << id;
    }
  }
  TErrorMessenger empty;
  // A messenger with no records finds nothing.
  EXPECT_EQ(empty.FindMessage(1), nullptr);
}

// With two records sharing code 4, either may be returned, so the test accepts both notes.
TEST(CatalogueLookUp, ADuplicateCodeFindsOneOfItsRecords) {
  TErrorMessenger m;
  Load(m, "<m>" + Record("4", "<notes>a</notes>") + Record("4", "<notes>b</notes>") + Record("5") + "</m>");
  const TErrorMessage* e = m.FindMessage(4);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Code, 4);
  EXPECT_TRUE(e->Notes == "a" || e->Notes == "b");
}

}  // namespace
}  // namespace rudoz::messages
