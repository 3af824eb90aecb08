// Catalogue texts formatted without ever failing, and the text for an unknown id.
#include "messages/safe_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace rudoz::messages {
namespace {

// One row of the table: a catalogue text, the arguments given to SafeFormat, and the exact string
// it must return.
struct Case {
  const char* text;
  std::vector<FormatArg> args;
  const char* expected;
};

class SafeFormatCases : public ::testing::TestWithParam<Case> {};

// Any mismatch between the text and its arguments must come back as the untouched text, so a
// throwing formatter would fail this test.
TEST_P(SafeFormatCases, FormatsOrGivesTheTextUnchanged) {
  EXPECT_EQ(SafeFormat(GetParam().text, GetParam().args), GetParam().expected);
}

// Positional specifiers such as %0:s may use the same argument twice. The cases after the comment
// show that each kind of misfit leaves the whole text unchanged rather than half formatted: a
// missing argument, an int for %s, a string for %d, a bare or trailing percent sign, or a width
// too large to parse.
INSTANTIATE_TEST_SUITE_P(
    Texts, SafeFormatCases,
    ::testing::Values(Case{"Could not connect to %s.", {"KVPR5SERVER1"}, "Could not connect to KVPR5SERVER1."},
                      Case{"%0:s on %1:s, again %0:s", {"Shop", "SERVER1"}, "Shop on SERVER1, again Shop"},
                      Case{
                          "Error %d: %s", {-100, "Database server not found"}, "Error -100: Database server not found"},
                      // texts that do not fit their arguments stand as they are
                      Case{"Could not connect to %s.", {}, "Could not connect to %s."},
                      Case{"Error %d", {"text"}, "Error %d"}, Case{"Name %s", {160000}, "Name %s"},
                      Case{"50% done", {}, "50% done"}, Case{"broken %", {1}, "broken %"},
                      Case{"%99999999999d", {1}, "%99999999999d"},
                      // extra arguments are ignored
                      Case{"plain", {"unused", 1}, "plain"}));

// An id with its arguments, and the fallback text InternalErrorText must build from them.
struct InternalCase {
  std::int32_t id;
  std::vector<FormatArg> args;
  const char* expected;
};

class InternalErrorCases : public ::testing::TestWithParam<InternalCase> {};

TEST_P(InternalErrorCases, NameTheIdAndTheFirstArgument) {
  EXPECT_EQ(InternalErrorText(GetParam().id, GetParam().args), GetParam().expected);
}

// The expected strings show the shape: the id, then only the first argument followed by one space.
// With no arguments nothing follows the id. An empty first argument leaves two spaces. A first
// argument holding %s is copied, not formatted.
INSTANTIATE_TEST_SUITE_P(
    Ids, InternalErrorCases,
    ::testing::Values(InternalCase{160005, {}, "Internal error 160005"},
                      InternalCase{160000, {"KVPR5SERVER1"}, "Internal error 160000 KVPR5SERVER1 "},
                      InternalCase{160000, {"first", "second"}, "Internal error 160000 first "},
                      InternalCase{7, {42}, "Internal error 7 42 "}, InternalCase{-1, {2.5}, "Internal error -1 2.5 "},
                      InternalCase{0, {""}, "Internal error 0  "},
                      InternalCase{1, {"100%s"}, "Internal error 1 100%s "}));

}  // namespace
}  // namespace rudoz::messages
