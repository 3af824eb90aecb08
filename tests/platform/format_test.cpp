// The platform's format syntax, case by case.
#include "platform/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace rudoz::platform {
namespace {

// One row of the table: a format string, the arguments handed to Format in order, and the exact
// text Format must return.
struct Case {
  const char* format;
  // Each FormatArg is built implicitly from an int, a 64-bit int, an unsigned, a double, a char, a
  // C string, a std::string or a pointer, as the rows show; the kind of argument decides which
  // conversion letters accept it.
  std::vector<FormatArg> args;
  const char* expected;
};

class FormatCases : public ::testing::TestWithParam<Case> {};

TEST_P(FormatCases, GivesTheText) {
  const Case& c = GetParam();
  // The whole result is compared; the format string is streamed on failure so the failing row can
  // be told apart among the many in the table.
  EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

// Used by the float rows, where %f and %e print NAN, INF and -INF instead of digits.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Points the rows settle: %u and %x read a negative int as its 32-bit pattern but a negative
// 64-bit value as 64 bits (-1 gives 4294967295 against 18446744073709551615); %f defaults to two
// decimals and rounds halves away from zero (2.5 to 3, -2.5 to -3, 0.125 to 0.13); a negative
// width from '*' gives no padding (-3 with 7 yields '7|'); an indexed placeholder moves the
// running position, so in '%0:s %s %0:s' the plain %s takes argument 1.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, FormatCases,
    ::testing::Values(
        // plain text, percent signs
        Case{"", {}, ""}, Case{"no placeholders", {1}, "no placeholders"}, Case{"100%%", {}, "100%"},
        Case{"%%%d%%", {5}, "%5%"},
        // integers
        Case{"%d", {42}, "42"}, Case{"%d", {-42}, "-42"}, Case{"%D", {7}, "7"},
        Case{"%d", {std::numeric_limits<std::int32_t>::min()}, "-2147483648"},
        Case{"%d", {std::int64_t{-9223372036854775807} - 1}, "-9223372036854775808"}, Case{"%.5d", {-12}, "-00012"},
        Case{"%5d|", {12}, "   12|"}, Case{"%-5d|", {12}, "12   |"}, Case{"%1d", {1234}, "1234"},
        Case{"%u", {-1}, "4294967295"}, Case{"%u", {std::int64_t{-1}}, "18446744073709551615"},
        Case{"%u", {3000000000u}, "3000000000"}, Case{"%x", {255}, "FF"}, Case{"%.4x", {255}, "00FF"},
        Case{"%x", {-1}, "FFFFFFFF"}, Case{"%X", {std::int64_t{0x1234567890}}, "1234567890"},
        Case{"%4.4x%4.4x", {0x0409, 0x04E4}, "040904E4"},
        // texts
        Case{"%s", {"abc"}, "abc"}, Case{"[%5s]", {"ab"}, "[   ab]"}, Case{"[%-5s]", {"ab"}, "[ab   ]"},
        Case{"[%.2s]", {"abcdef"}, "[ab]"}, Case{"[%6.2s]", {"abcdef"}, "[    ab]"}, Case{"%s", {'c'}, "c"},
        Case{"%s", {std::string("\xE9t\xE9")}, "\xE9t\xE9"}, Case{"%s%s", {"", "x"}, "x"},
        // indexes: the next placeholder carries on after the indexed one
        Case{"%1:s %0:s", {"a", "b"}, "b a"}, Case{"%0:s %s %0:s", {"a", "b"}, "a b a"},
        Case{"%1:-4d|", {0, 7}, "7   |"},
        // "*" takes index, width and precision from the arguments
        Case{"%*d|", {4, 7}, "   7|"}, Case{"%-*d|", {4, 7}, "7   |"}, Case{"%.*f", {1, 2.25}, "2.3"},
        Case{"%*.*f", {6, 1, 2.25}, "   2.3"}, Case{"%*:s", {2, "a", "b"}, "b"}, Case{"%*d|", {-3, 7}, "7|"},
        // floats: fixed, number, money, scientific, general
        Case{"%f", {3.14159}, "3.14"}, Case{"%.0f", {2.5}, "3"}, Case{"%.0f", {-2.5}, "-3"},
        Case{"%.2f", {0.125}, "0.13"}, Case{"%.3f", {-0.0004}, "0.000"}, Case{"%f", {0.0}, "0.00"},
        Case{"%.1f", {99.96}, "100.0"}, Case{"%.20f", {0.5}, "0.500000000000000000"},
        Case{"%8.2f|", {-1.5}, "   -1.50|"}, Case{"%n", {1234567.891}, "1,234,567.89"}, Case{"%.0n", {999.5}, "1,000"},
        Case{"%n", {-1234.0}, "-1,234.00"}, Case{"%n", {12.0}, "12.00"}, Case{"%m", {1234.5}, "$1,234.50"},
        Case{"%m", {-3.0}, "($3.00)"}, Case{"%.0m", {0.4}, "$0"}, Case{"%e", {1234.5}, "1.23450000000000E+003"},
        Case{"%.3e", {-0.00012345}, "-1.23E-004"}, Case{"%.1e", {9.96}, "1E+001"},
        Case{"%e", {0.0}, "0.00000000000000E+000"}, Case{"%g", {1234.5}, "1234.5"}, Case{"%g", {0.0}, "0"},
        Case{"%g", {1e20}, "1E020"}, Case{"%g", {0.0001}, "0.0001"}, Case{"%g", {0.00001}, "1E-005"},
        Case{"%.3g", {1234.5}, "1.23E003"}, Case{"%g", {-2.5}, "-2.5"}, Case{"%g", {1.0 / 3}, "0.333333333333333"},
        Case{"%f", {kNaN}, "NAN"}, Case{"%f", {kInf}, "INF"}, Case{"%e", {-kInf}, "-INF"},
        Case{"%f", {1e25}, "1.00000000000000009E025"},
        // pointers
        Case{"%p", {static_cast<const void*>(nullptr)}, sizeof(void*) == 8 ? "0000000000000000" : "00000000"}));

// A row that must throw EConvertError with this exact message: a kind mismatch or malformed
// placeholder quotes the whole format after 'Format', while running out of arguments says 'No
// argument for format'.
struct Bad {
  const char* format;
  std::vector<FormatArg> args;
  const char* message;
};

class FormatErrors : public ::testing::TestWithParam<Bad> {};

// Format returning normally fails the row; an exception of another type escapes the try and fails
// the test as an unexpected throw.
TEST_P(FormatErrors, RaiseEConvertError) {
  const Bad& c = GetParam();
  try {
    Format(c.format, c.args);
    FAIL() << c.format << " formatted";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), c.message);
  }
}

// Besides kind mismatches (an int for %s, a double for %d, an int for %f), the rows reject a
// trailing lone '%', an unknown letter, a flag after the width, and widths or precisions that are
// too large, whether written out (999999999, 200000) or passed through '*' (1000000); a negative
// '*' index counts as no argument.
INSTANTIATE_TEST_SUITE_P(
    Mismatches, FormatErrors,
    ::testing::Values(Bad{"%s", {5}, "Format '%s' invalid or incompatible with argument"},
                      Bad{"%d", {"5"}, "Format '%d' invalid or incompatible with argument"},
                      Bad{"%d", {2.0}, "Format '%d' invalid or incompatible with argument"},
                      Bad{"%f", {2}, "Format '%f' invalid or incompatible with argument"},
                      Bad{"%x", {"a"}, "Format '%x' invalid or incompatible with argument"},
                      Bad{"%p", {5}, "Format '%p' invalid or incompatible with argument"},
                      Bad{"%d %d", {1}, "No argument for format '%d %d'"}, Bad{"%s", {}, "No argument for format '%s'"},
                      Bad{"%2:s", {"a", "b"}, "No argument for format '%2:s'"},
                      Bad{"%*d", {"4", 1}, "Format '%*d' invalid or incompatible with argument"},
                      Bad{"%*:d", {-1, 1}, "No argument for format '%*:d'"},
                      Bad{"100%", {}, "Format '100%' invalid or incompatible with argument"},
                      Bad{"%z", {1}, "Format '%z' invalid or incompatible with argument"},
                      Bad{"%5-d", {1}, "Format '%5-d' invalid or incompatible with argument"},
                      Bad{"%999999999d", {1}, "Format '%999999999d' invalid or incompatible with argument"},
                      Bad{"%*d", {1000000, 1}, "Format '%*d' invalid or incompatible with argument"},
                      Bad{"%.200000s", {"a"}, "Format '%.200000s' invalid or incompatible with argument"}));

}  // namespace
}  // namespace rudoz::platform
