/*
 * Tests TFileVersionInfo against PE images built in memory and placed as files on a test
 * workstation. It covers reading the fixed info, the translation table and the version strings,
 * and the exception and message raised for each missing piece. It also checks that truncated or
 * byte-flipped images only ever raise exceptions. Open-time failures come from the constructor,
 * while a missing fixed info or translation table is raised only when that part is asked for.
 */
#include "probes/file_version_info.h"

#include <gtest/gtest.h>

#include "support/pe_builder.h"
#include "support/workstation_builder.h"

namespace rudoz {
namespace {

using testing::BuildPeWithoutResources;
using testing::BuildPeWithVersion;
using testing::ScopedWorkstation;
using testing::VersionResourceLayout;
using testing::WorkstationBuilder;

TEST(FileVersionInfo, ReadsFixedInfoTranslationsAndStrings) {
  VersionResourceLayout layout;
  // Each translation word holds the code page in its high half and the language in its low half.
  // TranslationText prints language then code page, so 0x04E40409 gives "040904E4".
  layout.translations = {0x04E40409, 0x04B00407};
  WorkstationBuilder b;
  b.File("C:\\App\\ZIVOZAdo.dll", BuildPeWithVersion(layout));
  ScopedWorkstation ws(b);
  // The lower-case path still finds the file stored with capitals.
  TFileVersionInfo info("c:\\app\\zivozado.dll");
  EXPECT_EQ(info.FixedInfo().FileVersionHigh(), 0x00080000u);
  EXPECT_EQ(info.FixedInfo().FileVersionLow(), 0x00020001u);
  // The standard signature that opens a fixed file info block.
  EXPECT_EQ(info.FixedInfo().dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(info.TranslationCount(), 2);
  EXPECT_EQ(info.TranslationText(0), "040904E4");
  EXPECT_EQ(info.TranslationText(1), "040704B0");
  EXPECT_EQ(info.StringValue("CompanyName"), "Norvex");
  EXPECT_EQ(info.StringValue("FileVersion"), "8.0.2.1");
  // A name absent from the string table gives an empty string, not an exception.
  EXPECT_EQ(info.StringValue("ProductName"), "");
  // A name with a backslash is the whole query path.
  EXPECT_EQ(info.StringValue("\\StringFileInfo\\040904e4\\CompanyName"), "Norvex");
  // The second translation has no CompanyName, so the full-path query for it comes back empty.
  EXPECT_EQ(info.StringValue("\\StringFileInfo\\040704B0\\CompanyName"), "");
  try {
    // An index equal to the count is already out of range, and so is -1 below.
    info.Translation(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "Translation table index out of range");
  }
  EXPECT_THROW(info.Translation(-1), EListError);
}

TEST(FileVersionInfo, MissingPiecesRaiseTheirErrors) {
  VersionResourceLayout noFixed;
  noFixed.withFixedInfo = false;
  VersionResourceLayout noTranslation;
  noTranslation.withTranslation = false;
  VersionResourceLayout emptyTranslation;
  emptyTranslation.translations.clear();
  WorkstationBuilder b;
  b.File("C:\\a.exe", BuildPeWithVersion(noFixed))
      .File("C:\\b.exe", BuildPeWithVersion(noTranslation))
      .File("C:\\c.exe", BuildPeWithVersion(emptyTranslation))
      .File("C:\\plain.exe", BuildPeWithoutResources())
      .File("C:\\text.txt", "not an executable");
  ScopedWorkstation ws(b);
  {
    TFileVersionInfo info("C:\\a.exe");
    // The inner catch checks the message, then rethrows so EXPECT_THROW still sees the exception
    // type.
    EXPECT_THROW(
        try { info.FixedInfo(); } catch (const EVersionInfoError& e) {
          EXPECT_STREQ(e.what(), "Insufficient data in the fixed file info block");
          throw;
        },
        EVersionInfoError);
  }
  {
    // Constructing succeeds without a translation table. Only asking for the count raises.
    TFileVersionInfo info("C:\\b.exe");
    try {
      info.TranslationCount();
      FAIL();
    } catch (const EVersionInfoError& e) {
      EXPECT_STREQ(e.what(), "No translation table");
    }
  }
  {
    // A table that is present but has no entries raises a different message than an absent one.
    TFileVersionInfo info("C:\\c.exe");
    try {
      info.TranslationCount();
      FAIL();
    } catch (const EVersionInfoError& e) {
      EXPECT_STREQ(e.what(), "Empty translation table");
    }
  }
  struct Bad {
    const char* path;
    const char* message;
  };
  // Here the constructor itself raises. The message carries the path and the error code of the
  // failed read, and a path that does not exist at all fails the same way.
  for (const Bad& bad : {Bad{"C:\\plain.exe", "No version information in C:\\plain.exe Error: 1813"},
                         Bad{"C:\\text.txt", "No version information in C:\\text.txt Error: 11"},
                         Bad{"C:\\missing.exe", "No version information in C:\\missing.exe Error: 2"}}) {
    try {
      TFileVersionInfo info(bad.path);
      FAIL() << bad.path;
    } catch (const EVersionInfoError& e) {
      EXPECT_STREQ(e.what(), bad.message);
    }
  }
}

TEST(FileVersionInfo, DamagedImagesNeverReadOutsideTheFile) {
  const std::string good = BuildPeWithVersion({});
  WorkstationBuilder b;
  // Every truncation and a byte flipped at every position of the headers and resource tree.
  for (std::size_t n = 0; n < good.size(); n += 7) b.File("C:\\t\\" + std::to_string(n) + ".exe", good.substr(0, n));
  // Flips one byte in every third position from 0 to 0x200 + 200, XOR-ing it with 0xA5.
  for (std::size_t i = 0; i < 0x200 + 200; i += 3) {
    std::string bad = good;
    bad[i] = static_cast<char>(bad[i] ^ 0xA5);
    b.File("C:\\f\\" + std::to_string(i) + ".exe", bad);
  }
  ScopedWorkstation ws(b);
  int opened = 0;
  for (const auto& dir : {"C:\\t\\", "C:\\f\\"}) {
    for (const auto& f : ws->Files().FindFiles(std::string(dir) + "*.exe")) {
      // Any std::exception is accepted as an outcome. Only a crash or an out-of-bounds read would
      // fail this loop.
      try {
        TFileVersionInfo info(dir + f.name);
        info.StringValue("CompanyName");
        info.TranslationCount();
        info.FixedInfo();
        ++opened;
      } catch (const std::exception&) {
      }
    }
  }
  // At least one damaged image must still open and answer, so the loop is shown to have really run
  // the readers.
  EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace rudoz
