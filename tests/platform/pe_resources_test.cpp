// Resources found in PE images as the resource functions find them, in images made by our
// resource-only library writer.
#include "platform/pe_resources.h"

#include <gtest/gtest.h>

#include "pe_writer.h"
#include "platform/version_resource.h"

namespace rudoz::platform {
namespace {

using tools::PeResource;

// One image for every lookup case: numbered and named RCDATA entries, an empty entry, a name with
// high bytes, a named type in another language, and a version resource with file version parts 0
// and 2 set to 8 and 3 and an InternalName string.
std::string Image() {
  tools::VersionInfo v;
  v.version[0] = 8;
  v.version[2] = 3;
  v.strings = {{"InternalName", "ZIVOZAdo"}};
  return tools::BuildResourceDll({
      {tools::kRtRcData, std::uint16_t{242}, tools::kLangEnglishUs, "<messages/>"},
      {tools::kRtRcData, std::uint16_t{7}, tools::kLangEnglishUs, ""},
      {tools::kRtRcData, std::string("Catalogue"), tools::kLangEnglishUs, "named"},
      {tools::kRtRcData, std::string("\xC9t\xE9"), tools::kLangEnglishUs, "accented"},
      {std::string("Pictures"), std::uint16_t{3}, 0x0407, "picture"},
      {tools::kRtVersion, std::uint16_t{1}, tools::kLangEnglishUs, tools::BuildVersionBlock(v)},
  });
}

// One lookup: type and optional name as given to FindPeResource, the error it must leave, and the
// data on success.
struct Lookup {
  ResourceName type;
  std::optional<ResourceName> name;
  LONG error;
  const char* data;  // expected data when error is ERROR_SUCCESS
};

class FindPeResourceCases : public ::testing::TestWithParam<Lookup> {};

TEST_P(FindPeResourceCases, FindsByNumberAndByName) {
  // Built once for all rows; static so the image outlives each lookup, whose result points into
  // it.
  static const std::string image = Image();
  const Lookup& c = GetParam();
  // Starts at -1 so a lookup that never sets error fails the row even when data comes back.
  LONG error = -1;
  auto data = FindPeResource(image, c.type, c.name, error);
  EXPECT_EQ(error, c.error);
  if (c.error == ERROR_SUCCESS) {
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, c.data);
  } else {
    EXPECT_FALSE(data.has_value());
  }
}

// Rows show the lookup rules: '#242' and '#10' mean the numbers 242 and 10, the latter matching
// RT_RCDATA; names compare without letter case, high bytes included; with no name the first entry
// comes back and named entries come before numbered ones; a lone '#' matches nothing; a missing
// type gives ERROR_RESOURCE_TYPE_NOT_FOUND rather than a name error.
INSTANTIATE_TEST_SUITE_P(Resources, FindPeResourceCases,
                         ::testing::Values(Lookup{RT_RCDATA, ResourceName(242), ERROR_SUCCESS, "<messages/>"},
                                           Lookup{RT_RCDATA, ResourceName("#242"), ERROR_SUCCESS, "<messages/>"},
                                           Lookup{"#10", ResourceName(242), ERROR_SUCCESS, "<messages/>"},
                                           Lookup{RT_RCDATA, ResourceName(7), ERROR_SUCCESS, ""},
                                           Lookup{RT_RCDATA, ResourceName("CATALOGUE"), ERROR_SUCCESS, "named"},
                                           Lookup{RT_RCDATA, ResourceName("catalogue"), ERROR_SUCCESS, "named"},
                                           Lookup{RT_RCDATA, ResourceName("\xE9t\xC9"), ERROR_SUCCESS, "accented"},
                                           Lookup{"pictures", ResourceName(3), ERROR_SUCCESS, "picture"},
                                           Lookup{RT_RCDATA, std::nullopt, ERROR_SUCCESS, "named"},  // names come first
                                           Lookup{RT_RCDATA, ResourceName(243), ERROR_RESOURCE_NAME_NOT_FOUND, ""},
                                           Lookup{RT_RCDATA, ResourceName("#"), ERROR_RESOURCE_NAME_NOT_FOUND, ""},
                                           Lookup{RT_RCDATA, ResourceName("Catalog"), ERROR_RESOURCE_NAME_NOT_FOUND,
                                                  ""},
                                           Lookup{"#3", ResourceName(3), ERROR_RESOURCE_TYPE_NOT_FOUND, ""},
                                           Lookup{14, ResourceName(1), ERROR_RESOURCE_TYPE_NOT_FOUND, ""}));

TEST(PeResources, WithoutResourceSectionOrPeImageNothingIsFound) {
  LONG error = 0;
  // An image with no resources is still a PE image, so the error is missing data, not a bad
  // format.
  EXPECT_FALSE(FindPeResource(tools::BuildResourceDll({}), RT_RCDATA, ResourceName(242), error));
  EXPECT_EQ(error, ERROR_RESOURCE_DATA_NOT_FOUND);
  EXPECT_TRUE(IsPeImage(tools::BuildResourceDll({})));
  // Empty input, a bare DOS signature and an ELF header are all refused as not PE.
  for (std::string_view bytes : {std::string_view(""), std::string_view("MZ"),
                                 std::string_view("\x7F"
                                                  "ELF")}) {
    EXPECT_FALSE(FindPeResource(bytes, RT_RCDATA, ResourceName(242), error));
    EXPECT_EQ(error, ERROR_BAD_EXE_FORMAT);
    EXPECT_FALSE(IsPeImage(bytes));
  }
}

TEST(PeResources, TheVersionResourceOfAWrittenLibraryReadsBack) {
  const std::string image = Image();
  LONG error = 0;
  auto block = ExtractVersionResource(image, error);
  ASSERT_TRUE(block.has_value());
  std::vector<std::uint8_t> value;
  std::uint32_t length = 0;
  // The string table under 040904E4 is where the writer puts the strings; the value is read as a
  // NUL-terminated string.
  ASSERT_TRUE(VerQueryValue(*block, "\\StringFileInfo\\040904E4\\InternalName", value, length));
  EXPECT_STREQ(reinterpret_cast<const char*>(value.data()), "ZIVOZAdo");
  // The root query returns the fixed file information, 52 bytes; the file version's first DWORD
  // starts at offset 8 with the major part as its high word, bytes 10 and 11, and the second DWORD
  // at 12 with the third part as its high word, bytes 14 and 15.
  ASSERT_TRUE(VerQueryValue(*block, "\\", value, length));
  ASSERT_EQ(length, 52u);
  EXPECT_EQ(value[10] | value[11] << 8, 8);  // major part of the file version
  EXPECT_EQ(value[14] | value[15] << 8, 3);  // third part
}

// Every cut and every flipped byte of a real image: nothing is read outside the image (the
// sanitizer build checks), and a hit always lies inside it.
TEST(PeResources, DamagedImagesNeverReadOutside) {
  const std::string image = Image();
  // Every seventh prefix length from empty to just short of the full image; a hit is allowed but
  // must end inside the prefix.
  for (std::size_t cut = 0; cut < image.size(); cut += 7) {
    const std::string part = image.substr(0, cut);
    LONG error = 0;
    auto data = FindPeResource(part, RT_RCDATA, ResourceName(242), error);
    if (data) {
      EXPECT_LE(data->data() + data->size(), part.data() + part.size());
    }
  }
  // Each of the first 1024 bytes in turn is XORed with 0xA5 in its own copy, damaging headers and
  // tables one byte at a time; the named lookup also drives the name comparison.
  for (std::size_t at = 0; at < 0x400 && at < image.size(); ++at) {
    std::string bad = image;
    bad[at] = static_cast<char>(bad[at] ^ 0xA5);
    LONG error = 0;
    auto data = FindPeResource(bad, RT_RCDATA, ResourceName("CATALOGUE"), error);
    if (data) {
      EXPECT_LE(data->data() + data->size(), bad.data() + bad.size());
    }
  }
}

}  // namespace
}  // namespace rudoz::platform
