#pragma once
// Builds small Windows executables (PE32 images) that carry a version resource, for tests of
// the version resource reader.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rudoz::testing {

struct VersionResourceLayout {
  std::uint32_t fileVersionMS = 0x00080000;  // 8.0
  std::uint32_t fileVersionLS = 0x00020001;  // .2.1
  // language | code page << 16, in table order
  std::vector<std::uint32_t> translations = {0x04E40409};
  // string table key ("040904E4") -> name/value pairs
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> stringTables = {
      {"040904E4", {{"CompanyName", "Norvex"}, {"FileVersion", "8.0.2.1"}}}};
  bool withFixedInfo = true;
  bool withTranslation = true;
};

// The raw VS_VERSIONINFO block.
std::string BuildVersionBlock(const VersionResourceLayout& layout);
// A PE32 image whose resource section holds that block as RT_VERSION #1, language 0x409.
std::string BuildPeWithVersion(const VersionResourceLayout& layout);
// A PE32 image without any resource section.
std::string BuildPeWithoutResources();

}  // namespace rudoz::testing
