/*
 * Checks the case folding behind the ignore-case comparisons: FoldCase upper-cases letters byte by
 * byte, high bytes included, leaving other bytes alone, and EqualsIgnoreCase, StartsWithIgnoreCase
 * and ContainsIgnoreCase agree with that folding.
 */
#include "platform/ignore_case.h"

#include <gtest/gtest.h>

namespace rudoz::platform {
namespace {

TEST(IgnoreCase, FoldsTheLettersOfTheCodePage) {
  EXPECT_EQ(FoldCase("kvdbx.ini \xE9\x9A\xFF\xF7\xDF"), "KVDBX.INI \xC9\x8A\x9F\xF7\xDF");  // é š ÿ stay ÷ ß
  EXPECT_TRUE(EqualsIgnoreCase("Practice", "PRACTICE"));
  EXPECT_TRUE(
      EqualsIgnoreCase("\xDC"
                       "bung",
                       "\xFC"
                       "BUNG"));  // Übung
  EXPECT_FALSE(EqualsIgnoreCase("Practice", "Practise"));
  EXPECT_FALSE(EqualsIgnoreCase("[", "{"));  // not letters, never folded into each other
  EXPECT_TRUE(StartsWithIgnoreCase("e. error", "E."));
  // A prefix longer than the text never matches, even when the text is a prefix of it.
  EXPECT_FALSE(StartsWithIgnoreCase("E", "E."));
  EXPECT_TRUE(ContainsIgnoreCase("I. 12/03 DATABASE SERVER started at", "Database server started at"));
  EXPECT_FALSE(ContainsIgnoreCase("Database server start", "Database server started at"));
  // An empty needle is contained in any text.
  EXPECT_TRUE(ContainsIgnoreCase("anything", ""));
}

}  // namespace
}  // namespace rudoz::platform
