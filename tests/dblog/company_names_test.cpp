/*
 * Tests the helpers that choose a company database from a list of paths, take the company data
 * name from a path, and build and split the database server name. PickCompanyDatabase and
 * CompanyDataNameFromPath work only on the strings they are given. DatabaseServerName falls back
 * to the ComputerName in the workstation ini when no computer is passed, so those tests run inside
 * a ScopedWorkstation built from that ini.
 */
#include "dblog/company_names.h"

#include <gtest/gtest.h>

#include "support/workstation_builder.h"

namespace rudoz {
namespace {

using testing::ScopedWorkstation;
using testing::WorkstationBuilder;

// Gives n spaces, used to spell out the padding in expected server names.
std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// The list is scanned from the end, and the flag chooses practice or non-practice paths by
// grandparent folder in any case: false skips S2 and gives b.db, while true gives S2 because
// "PRACTICE" still matches.
TEST(PickCompanyDatabase, LastQualifyingPathFromTheEnd) {
  const TStringList files = {"C:\\Data\\A\\a.db", "C:\\Data\\Practice\\S1\\s1.db", "C:\\Data\\B\\b.db",
                             "C:\\Data\\PRACTICE\\S2\\s2.db"};
  EXPECT_EQ(PickCompanyDatabase(files, false), "C:\\Data\\B\\b.db");
  EXPECT_EQ(PickCompanyDatabase(files, true), "C:\\Data\\PRACTICE\\S2\\s2.db");
  EXPECT_EQ(PickCompanyDatabase({}, false), "");
  // A list holding only practice paths gives nothing when asking for the non-practice one.
  EXPECT_EQ(PickCompanyDatabase({"C:\\Practice\\S\\s.db"}, false), "");
  // A file too near the root has an empty grandparent name: production data.
  EXPECT_EQ(PickCompanyDatabase({"C:\\s.db"}, false), "C:\\s.db");
}

TEST(CompanyDataNameFromPath, ParentDirectoryCutToTwenty) {
  EXPECT_EQ(CompanyDataNameFromPath("C:\\Data\\Shop\\shop.db"), "Shop");
  // The parent folder name is kept only up to its first 20 characters.
  EXPECT_EQ(CompanyDataNameFromPath("C:\\Data\\Twenty-nine characters long x\\d.db"), "Twenty-nine characte");
  EXPECT_EQ(CompanyDataNameFromPath(""), "");
  // A file in the root or with no folder has no parent name, so the result is empty.
  EXPECT_EQ(CompanyDataNameFromPath("C:\\d.db"), "");
  EXPECT_EQ(CompanyDataNameFromPath("d.db"), "");
}

TEST(DatabaseServerName, PrefixPaddedComputerAndCompany) {
  WorkstationBuilder b;
  b.Ini("[System]\nComputerName=LOCALBOX");
  ScopedWorkstation ws(b);
  // Traced: "KVPR", the number 5, then SERVER1 (7 chars) plus 8 blanks filling a 15-wide computer
  // field, then "Shop": 5 + 15 + 4 = 24 characters.
  const std::string name = DatabaseServerName("Shop", false, "SERVER1", 5);
  EXPECT_EQ(name, "KVPR5SERVER1" + Blanks(8) + "Shop");
  EXPECT_EQ(name.size(), 24u);
  EXPECT_EQ(CompanyFromServerName(name, 5), "Shop");
  // The flag changes only the fourth letter, from R to P.
  EXPECT_EQ(DatabaseServerName("Shop", true, "SERVER1", 5), "KVPP5SERVER1" + Blanks(8) + "Shop");
  // Number 1 puts a blank where the digit would go.
  EXPECT_EQ(DatabaseServerName("Shop", false, "SERVER1", 1), "KVPR SERVER1" + Blanks(8) + "Shop");
  // An empty computer name uses LOCALBOX from the ini: 8 characters plus 7 blanks.
  EXPECT_EQ(DatabaseServerName("Shop", false, "", 5), "KVPR5LOCALBOX" + Blanks(7) + "Shop");
  EXPECT_EQ(DatabaseServerName("A company name of 29 chars", false, "S", 5),
            "KVPR5S" + Blanks(14) + "A company name of 29");
  // An empty company or a zero number gives an empty name.
  EXPECT_EQ(DatabaseServerName("", false, "SERVER1", 5), "");
  EXPECT_EQ(DatabaseServerName("Shop", false, "SERVER1", 0), "");
  // Longer computer names are not cut, so the company part no longer splits off correctly.
  EXPECT_EQ(DatabaseServerName("Shop", false, "AVERYLONGCOMPUTERNAME", 5), "KVPR5AVERYLONGCOMPUTERNAMEShop");
  EXPECT_EQ(CompanyFromServerName("short", 5), "");
}

// The ini name has 19 characters, but only its first 16 are used; that is wider than the 15-wide
// field, so no blanks come before the company.
TEST(DatabaseServerName, LocalComputerNameIsCutToSixteen) {
  WorkstationBuilder b;
  b.Ini("[System]\nComputerName=ABCDEFGHIJKLMNOPQRS");
  ScopedWorkstation ws(b);
  EXPECT_EQ(DatabaseServerName("Shop", false, "", 5), "KVPR5ABCDEFGHIJKLMNOPShop");
}

}  // namespace
}  // namespace rudoz
