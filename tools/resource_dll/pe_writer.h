#pragma once
// Writes resource-only Windows libraries: a PE32 image with one ".rsrc" section and no code
// (no entry point, no imports), as a resource compiler and linker make for /NOENTRY DLLs. The
// message library is built this way, and tests build damaged variants of it.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace rudoz::tools {

// A resource type or name: a number (RT_RCDATA = 10, 242) or a name ("CATALOGUE"), which the
// writer stores in capitals as resource compilers do.
using ResourceKey = std::variant<std::uint16_t, std::string>;

inline constexpr std::uint16_t kRtIcon = 3;
inline constexpr std::uint16_t kRtRcData = 10;
inline constexpr std::uint16_t kRtGroupIcon = 14;
inline constexpr std::uint16_t kRtVersion = 16;
inline constexpr std::uint16_t kLangEnglishUs = 0x0409;

struct PeResource {
  ResourceKey type;
  ResourceKey name;
  std::uint16_t language = kLangEnglishUs;
  std::string data;
};

// The fields of a version resource (VS_VERSIONINFO): the fixed block and one string table.
struct VersionInfo {
  std::uint16_t version[4] = {8, 0, 0, 0};  // file and product version, most significant first
  std::uint16_t language = kLangEnglishUs;
  std::uint16_t codePage = 1252;
  std::vector<std::pair<std::string, std::string>> strings;  // Windows-1252 name/value pairs
  bool withFixedInfo = true;
  bool withTranslation = true;
};

// An icon resource made of one PNG image (as Windows Vista and later read them): the RT_ICON
// image under `imageId` and the RT_GROUP_ICON directory under `groupId`; false when the data is
// no PNG image.
bool AddPngIcon(std::vector<PeResource>& resources, const ResourceKey& groupId, std::uint16_t imageId,
                const std::string& png);

// The VS_VERSIONINFO block (RT_VERSION resource data).
std::string BuildVersionBlock(const VersionInfo& info);

// The image. Entries are sorted as the loader expects (names before numbers, names in capitals
// by ordinal, numbers ascending); the PE checksum is filled in.
std::string BuildResourceDll(const std::vector<PeResource>& resources);

}  // namespace rudoz::tools
