/*
 * Assembles a version resource and a minimal PE32 image around it, entirely in memory. Node
 * serialises one VS_VERSIONINFO tree node with a UTF-16 key and four-byte alignment.
 * BuildVersionBlock nests the fixed info, the string tables and the translation list through Node.
 * BuildPeWithVersion wraps that block in a one-path resource directory. BuildPe places the result
 * in a single .rsrc section at RVA 0x1000 and file offset 0x200. Every integer is written
 * little-endian into a buffer that must already be long enough.
 */
#include "support/pe_builder.h"

namespace rudoz::testing {
namespace {

// Writes the low byte first and indexes rather than appends, so s must already hold at least at +
// 2 bytes.
void Put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}
void Pad4(std::string& s) {
  while (s.size() % 4) s += '\0';
}
// Widens ASCII to UTF-16LE and adds a two-byte terminator, e.g. "ab" becomes the six bytes a 0 b 0
// 0 0.
std::string Wide(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  out += std::string(2, '\0');
  return out;
}

// One node of the version tree: header, key, value, children, each aligned to 4 bytes.
std::string Node(const std::string& key, const std::string& value, std::uint32_t valueLength, std::uint32_t type,
                 const std::vector<std::string>& children) {
  // Six zero bytes reserve the length, value-length and type words, filled in once the node's size
  // is known.
  std::string n(6, '\0');
  n += Wide(key);
  Pad4(n);
  n += value;
  // Padding goes before each child but not after the last, so the stored length excludes trailing
  // padding.
  for (const std::string& c : children) {
    Pad4(n);
    n += c;
  }
  Put16(n, 0, static_cast<std::uint32_t>(n.size()));
  Put16(n, 2, valueLength);
  Put16(n, 4, type);
  return n;
}

}  // namespace

std::string BuildVersionBlock(const VersionResourceLayout& layout) {
  std::string fixed;
  if (layout.withFixedInfo) {
    // The 52 bytes are the fixed-info structure: signature, structure version, then the file
    // version at 8 and 12. The product version at 16 and 20 repeats the file version.
    fixed.assign(52, '\0');
    Put32(fixed, 0, 0xFEEF04BD);
    Put32(fixed, 4, 0x00010000);
    Put32(fixed, 8, layout.fileVersionMS);
    Put32(fixed, 12, layout.fileVersionLS);
    Put32(fixed, 16, layout.fileVersionMS);
    Put32(fixed, 20, layout.fileVersionLS);
    Put32(fixed, 36, 1);  // VFT_APP
  }
  std::vector<std::string> tables;
  for (const auto& [tableKey, strings] : layout.stringTables) {
    std::vector<std::string> values;
    for (const auto& [name, value] : strings)
      values.push_back(Node(name, Wide(value), static_cast<std::uint32_t>(value.size() + 1), 1, {}));
    tables.push_back(Node(tableKey, "", 0, 1, values));
  }
  std::vector<std::string> children = {Node("StringFileInfo", "", 0, 1, tables)};
  if (layout.withTranslation) {
    std::string translation;
    for (std::uint32_t t : layout.translations) {
      std::string four(4, '\0');
      Put32(four, 0, t);
      translation += four;
    }
    children.push_back(Node("VarFileInfo", "", 0, 1,
                            {Node("Translation", translation, static_cast<std::uint32_t>(translation.size()), 0, {})}));
  }
  // The root's value length is the fixed block's size in bytes, 52 or 0 when withFixedInfo is off.
  return Node("VS_VERSION_INFO", fixed, static_cast<std::uint32_t>(fixed.size()), 0, children);
}

namespace {

std::string BuildPe(const std::string& resourceSection) {
  const bool hasResources = !resourceSection.empty();
  // The first 0x200 bytes hold the headers. e_lfanew at 0x3C points to the PE signature at 0x40,
  // and the COFF header follows at 0x44.
  std::string img(0x200, '\0');
  img[0] = 'M';
  img[1] = 'Z';
  Put32(img, 0x3C, 0x40);
  img.replace(0x40, 4, std::string("PE\0\0", 4));
  const std::size_t coff = 0x44;
  Put16(img, coff, 0x14C);
  // The section count is 1 only when there is a resource section to describe.
  Put16(img, coff + 2, hasResources ? 1 : 0);
  // 224 is the size of the PE32 optional header, which begins right after the 20-byte COFF header.
  Put16(img, coff + 16, 224);
  Put16(img, coff + 18, 0x0102);
  const std::size_t opt = coff + 20;
  Put16(img, opt, 0x10B);
  // There are 16 data directories; they start at opt + 96, and the resource directory is index 2,
  // 8 bytes each.
  Put32(img, opt + 92, 16);
  std::string section = resourceSection;
  Pad4(section);
  while (section.size() % 0x200) section += '\0';
  if (hasResources) {
    Put32(img, opt + 96 + 2 * 8, 0x1000);
    Put32(img, opt + 96 + 2 * 8 + 4, static_cast<std::uint32_t>(resourceSection.size()));
    // The section header sits directly after the 224-byte optional header.
    const std::size_t sec = opt + 224;
    img.replace(sec, 5, ".rsrc");
    Put32(img, sec + 8, static_cast<std::uint32_t>(resourceSection.size()));
    Put32(img, sec + 12, 0x1000);
    Put32(img, sec + 16, static_cast<std::uint32_t>(section.size()));
    Put32(img, sec + 20, 0x200);
  }
  return img + section;
}

}  // namespace

std::string BuildPeWithVersion(const VersionResourceLayout& layout) {
  const std::string block = BuildVersionBlock(layout);
  // Three directory levels (type, name, language), one entry each, then the data entry.
  std::string rsrc(16 + 8 + 16 + 8 + 16 + 8 + 16, '\0');
  // Offset 14 of a directory header holds the count of ID entries; each level has one.
  Put16(rsrc, 14, 1);
  Put32(rsrc, 16, 16);                // RT_VERSION
  // The high bit marks the offset as a subdirectory; the name-level directory starts at byte 24.
  Put32(rsrc, 20, 0x80000000u | 24);  // -> name level
  Put16(rsrc, 24 + 14, 1);
  Put32(rsrc, 40, 1);                 // #1
  Put32(rsrc, 44, 0x80000000u | 48);  // -> language level
  Put16(rsrc, 48 + 14, 1);
  Put32(rsrc, 64, 0x409);
  // Without the high bit the offset points at a data entry, here the one at byte 72.
  Put32(rsrc, 68, 72);           // -> data entry
  Put32(rsrc, 72, 0x1000 + 88);  // data RVA
  Put32(rsrc, 76, static_cast<std::uint32_t>(block.size()));
  rsrc += block;
  return BuildPe(rsrc);
}

std::string BuildPeWithoutResources() { return BuildPe(""); }

}  // namespace rudoz::testing
