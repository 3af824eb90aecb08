/*
 * Lays out a 32-bit resource-only PE library in memory. AddPngIcon and BuildVersionBlock turn
 * inputs into PeResource entries; BuildResourceDll takes the list, has BuildResourceSection lay
 * out the .rsrc section (directories, name strings, data entries, data), puts DOS and PE headers
 * in front of it and patches the checksum last. All fields are little-endian and are written with
 * Put16 and Put32 into strings sized beforehand, with offsets that depend on later parts patched
 * in afterwards.
 */
#include "pe_writer.h"

#include <algorithm>
#include <map>

#include "platform/cp1252.h"
#include "platform/ignore_case.h"

namespace rudoz::tools {
namespace {

// Overwrites two existing bytes, low byte first; the caller must already have sized s.
void Put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}
void Append16(std::string& s, std::uint32_t v) {
  s.append(2, '\0');
  Put16(s, s.size() - 2, v);
}
// Pads with zero bytes up to a multiple of to; a string that is already aligned is unchanged.
void Align(std::string& s, std::size_t to) {
  while (s.size() % to) s += '\0';
}
// Rounds up: 0x201 to 0x200 gives 0x400, and 0 stays 0.
std::size_t AlignUp(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }

// Windows-1252 text as UTF-16LE with a terminating zero word.
std::string Utf16z(const std::string& ansi) {
  std::string out;
  for (char16_t c : cp1252::ToUtf16(ansi)) Append16(out, c);
  Append16(out, 0);
  return out;
}

// One node of the version tree: header, key, value, children, each aligned to 4 bytes.
std::string VersionNode(const std::string& key, const std::string& value, std::uint32_t valueLength, std::uint32_t type,
                        const std::vector<std::string>& children) {
  // The 6-byte header (total length, value length, type) is reserved first and filled once the
  // key, value and children are in place. The total covers padding between parts but none after
  // the last child. The caller chooses the unit of valueLength: UTF-16 units for text, bytes for
  // binary values.
  std::string n(6, '\0');
  n += Utf16z(key);
  Align(n, 4);
  n += value;
  for (const std::string& c : children) {
    Align(n, 4);
    n += c;
  }
  Put16(n, 0, static_cast<std::uint32_t>(n.size()));
  Put16(n, 2, valueLength);
  Put16(n, 4, type);
  return n;
}

// Resource directory order: named entries (in capitals, by ordinal) before numbered ones.
struct KeyLess {
  // Variant index 1 is a name and 0 a number. Names are compared after FoldCase, so two names that
  // differ only in case count as the same key.
  bool operator()(const ResourceKey& a, const ResourceKey& b) const {
    if (a.index() != b.index()) return a.index() > b.index();  // string (1) before number (0)
    if (a.index() == 0) return std::get<0>(a) < std::get<0>(b);
    return platform::FoldCase(std::get<1>(a)) < platform::FoldCase(std::get<1>(b));
  }
};

constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::uint32_t kFileAlign = 0x200;
constexpr std::uint32_t kSectionAlign = 0x1000;

// The ".rsrc" section: three directory levels (type, name, language), then the name strings,
// the data entries and the data, all offsets relative to the section start.
std::string BuildResourceSection(const std::vector<PeResource>& resources) {
  using Languages = std::map<std::uint16_t, const PeResource*>;
  using Names = std::map<ResourceKey, Languages, KeyLess>;
  // Keyed type, then name, then language; a resource that repeats all three replaces the earlier
  // one's pointer.
  std::map<ResourceKey, Names, KeyLess> tree;
  for (const PeResource& r : resources) tree[r.type][r.name][r.language] = &r;

  // A 16-byte directory header plus 8 bytes per entry; one type with one name in one language
  // needs 3 x 24 = 72 bytes.
  auto dirSize = [](std::size_t entries) { return 16 + 8 * entries; };
  // Layout pass: directories first, then strings, then data entries, then data.
  std::size_t size = dirSize(tree.size());
  for (const auto& [type, names] : tree) {
    size += dirSize(names.size());
    for (const auto& [name, langs] : names) size += dirSize(langs.size());
  }
  std::string dirs(size, '\0');
  std::string strings;
  std::vector<const PeResource*> leaves;
  std::vector<std::pair<std::size_t, std::size_t>> leafFixups;  // (entry offset, leaf index)
  std::map<std::string, std::size_t> stringAt;

  // Only the named and numbered entry counts are written; the other header fields stay zero.
  auto writeDir = [&](std::size_t at, std::size_t named, std::size_t ids) {
    Put16(dirs, at + 12, static_cast<std::uint32_t>(named));
    Put16(dirs, at + 14, static_cast<std::uint32_t>(ids));
  };
  std::vector<std::pair<std::size_t, std::string>> nameFixups;  // (entry offset, name)
  // Numbers go straight into the entry. Names wait because their strings are placed after all the
  // directories, and only then are their offsets known.
  auto writeKey = [&](std::size_t entry, const ResourceKey& key) {
    if (key.index() == 0)
      Put32(dirs, entry, std::get<0>(key));
    else
      nameFixups.emplace_back(entry, platform::FoldCase(std::get<1>(key)));
  };
  auto countNamed = [](const auto& map) {
    return static_cast<std::size_t>(
        std::count_if(map.begin(), map.end(), [](const auto& kv) { return kv.first.index() == 1; }));
  };

  // next is the offset of the next free directory; each subdirectory is given its place when its
  // parent entry is written.
  std::size_t next = dirSize(tree.size());
  writeDir(0, countNamed(tree), tree.size() - countNamed(tree));
  std::size_t typeEntry = 16;
  for (const auto& [type, names] : tree) {
    writeKey(typeEntry, type);
    const std::size_t nameDir = next;
    // The high bit marks an entry that points to a subdirectory rather than to a data entry.
    Put32(dirs, typeEntry + 4, 0x80000000u | static_cast<std::uint32_t>(nameDir));
    next += dirSize(names.size());
    writeDir(nameDir, countNamed(names), names.size() - countNamed(names));
    std::size_t nameEntry = nameDir + 16;
    for (const auto& [name, langs] : names) {
      writeKey(nameEntry, name);
      const std::size_t langDir = next;
      Put32(dirs, nameEntry + 4, 0x80000000u | static_cast<std::uint32_t>(langDir));
      next += dirSize(langs.size());
      writeDir(langDir, 0, langs.size());
      std::size_t langEntry = langDir + 16;
      for (const auto& [lang, res] : langs) {
        Put32(dirs, langEntry, lang);
        // The data entries' offsets are known only after the strings, so each language entry is
        // patched later.
        leafFixups.emplace_back(langEntry + 4, leaves.size());
        leaves.push_back(res);
        langEntry += 8;
      }
      nameEntry += 8;
    }
    typeEntry += 8;
  }
  // Name strings: a 16-bit length and the UTF-16 characters, without terminator.
  std::string section = dirs;
  // Each folded name is stored once, as a 16-bit count and its characters, and every entry with
  // that name points to the same string, its offset marked with the high bit.
  for (auto& [entry, name] : nameFixups) {
    auto found = stringAt.find(name);
    if (found == stringAt.end()) {
      found = stringAt.emplace(name, section.size()).first;
      const std::u16string wide = cp1252::ToUtf16(name);
      Append16(section, static_cast<std::uint32_t>(wide.size()));
      for (char16_t c : wide) Append16(section, c);
    }
    Put32(section, entry, 0x80000000u | static_cast<std::uint32_t>(found->second));
  }
  Align(section, 4);
  const std::size_t entries = section.size();
  // One 16-byte data entry per leaf: the data's RVA, its size, and two zero fields.
  section.append(16 * leaves.size(), '\0');
  for (auto& [entry, leaf] : leafFixups) Put32(section, entry, static_cast<std::uint32_t>(entries + 16 * leaf));
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    Align(section, 8);
    // An RVA, not a section offset: the section is loaded at kSectionRva, so offset 0x48 becomes
    // 0x1048. Each blob starts on an 8-byte boundary.
    Put32(section, entries + 16 * i, kSectionRva + static_cast<std::uint32_t>(section.size()));
    Put32(section, entries + 16 * i + 4, static_cast<std::uint32_t>(leaves[i]->data.size()));
    section += leaves[i]->data;
  }
  return section;
}

// The PE checksum: the 16-bit one's-complement-style sum of the image (checksum field taken as
// zero) plus the file length.
std::uint32_t PeChecksum(const std::string& image, std::size_t checksumAt) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < image.size(); i += 2) {
    if (i == checksumAt || i == checksumAt + 2) continue;
    std::uint32_t word = static_cast<unsigned char>(image[i]);
    if (i + 1 < image.size()) word |= static_cast<std::uint32_t>(static_cast<unsigned char>(image[i + 1])) << 8;
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + image.size());
}

}  // namespace

bool AddPngIcon(std::vector<PeResource>& resources, const ResourceKey& groupId, std::uint16_t imageId,
                const std::string& png) {
  // Needs at least 24 bytes: the 8-byte signature, then the IHDR chunk, whose width and height sit
  // big-endian at 16 and 20.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0 || png.compare(12, 4, "IHDR") != 0) return false;
  auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8 |
           static_cast<unsigned char>(png[at + 3]);
  };
  const std::uint32_t width = be32(16), height = be32(20);
  if (width == 0 || height == 0 || width > 256 || height > 256) return false;
  // GRPICONDIR: reserved, type 1 (icon), count; one GRPICONDIRENTRY of 14 bytes.
  std::string group(6 + 14, '\0');
  Put16(group, 2, 1);
  Put16(group, 4, 1);
  // The group entry's size bytes hold 1 to 255, and 0 stands for 256.
  group[6] = static_cast<char>(width == 256 ? 0 : width);
  group[7] = static_cast<char>(height == 256 ? 0 : height);
  Put16(group, 10, 1);   // planes
  Put16(group, 12, 32);  // bits per pixel
  Put32(group, 14, static_cast<std::uint32_t>(png.size()));
  // The entry names the RT_ICON resource with the same id, the resource pushed just below.
  Put16(group, 18, imageId);
  // The image is stored as the unchanged PNG bytes.
  resources.push_back({kRtIcon, imageId, kLangEnglishUs, png});
  resources.push_back({kRtGroupIcon, groupId, kLangEnglishUs, group});
  return true;
}

std::string BuildVersionBlock(const VersionInfo& info) {
  std::string fixed;
  if (info.withFixedInfo) {
    fixed.assign(52, '\0');
    const std::uint32_t ms = static_cast<std::uint32_t>(info.version[0]) << 16 | info.version[1];
    const std::uint32_t ls = static_cast<std::uint32_t>(info.version[2]) << 16 | info.version[3];
    Put32(fixed, 0, 0xFEEF04BD);  // signature
    Put32(fixed, 4, 0x00010000);  // structure version
    Put32(fixed, 8, ms);
    Put32(fixed, 12, ls);
    Put32(fixed, 16, ms);
    Put32(fixed, 20, ls);
    Put32(fixed, 24, 0x3F);     // file flags mask
    Put32(fixed, 32, 0x40004);  // VOS_NT_WINDOWS32
    Put32(fixed, 36, 2);        // VFT_DLL
  }
  char key[9];
  static const char kHex[] = "0123456789ABCDEF";
  const std::uint32_t pair = static_cast<std::uint32_t>(info.language) << 16 | info.codePage;
  // The string table key is the language and the code page as eight upper-case hex digits,
  // language first: language 0x0409 with code page 0x04E4 gives "040904E4".
  for (int i = 0; i < 8; ++i) key[i] = kHex[(pair >> (28 - 4 * i)) & 0xF];
  key[8] = 0;
  std::vector<std::string> values;
  for (const auto& [name, value] : info.strings)
    values.push_back(
        VersionNode(name, Utf16z(value), static_cast<std::uint32_t>(cp1252::ToUtf16(value).size() + 1), 1, {}));
  std::vector<std::string> children = {VersionNode("StringFileInfo", "", 0, 1, {VersionNode(key, "", 0, 1, values)})};
  if (info.withTranslation) {
    std::string translation(4, '\0');
    Put16(translation, 0, info.language);
    Put16(translation, 2, info.codePage);
    // Translation is binary (type 0): four bytes, the language word and then the code page word.
    children.push_back(VersionNode("VarFileInfo", "", 0, 1, {VersionNode("Translation", translation, 4, 0, {})}));
  }
  // The root's value is the 52-byte fixed information, its length given in bytes, or nothing when
  // withFixedInfo is off.
  return VersionNode("VS_VERSION_INFO", fixed, static_cast<std::uint32_t>(fixed.size()), 0, children);
}

std::string BuildResourceDll(const std::vector<PeResource>& resources) {
  // With no resources the image has no section at all and the header reports zero sections.
  const std::string rsrc = resources.empty() ? std::string() : BuildResourceSection(resources);
  // DOS header with its stub, PE signature, COFF header, PE32 optional header, one section.
  std::string img(kFileAlign, '\0');
  static const char kStub[] = "This program cannot be run in DOS mode.\r\r\n$";
  img[0] = 'M';
  img[1] = 'Z';
  Put16(img, 0x02, 0x90);
  Put16(img, 0x04, 3);
  Put16(img, 0x08, 4);
  Put16(img, 0x0C, 0xFFFF);
  Put16(img, 0x10, 0xB8);
  Put16(img, 0x18, 0x40);
  // The PE header's offset.
  Put32(img, 0x3C, 0x80);
  // mov dx, 0Eh; mov ah, 9; int 21h; mov ax, 4C01h; int 21h
  static const unsigned char kStubCode[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09,
                                            0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  for (std::size_t i = 0; i < sizeof kStubCode; ++i) img[0x40 + i] = static_cast<char>(kStubCode[i]);
  // The stub's code starts at 0x40, four 16-byte paragraphs into the file, so the message it
  // prints at offset 0x0E lies at 0x4E.
  img.replace(0x4E, sizeof kStub - 1, kStub);
  const std::size_t pe = 0x80;
  img.replace(pe, 4, std::string("PE\0\0", 4));
  const std::size_t coff = pe + 4;
  Put16(img, coff, 0x14C);                     // i386
  Put16(img, coff + 2, rsrc.empty() ? 0 : 1);  // sections
  Put16(img, coff + 16, 224);                  // optional header size
  Put16(img, coff + 18, 0x2102);               // executable, 32-bit, DLL
  const std::size_t opt = coff + 20;
  // A 0x1234-byte section gives a raw size of 0x1400 and an image size of 0x1000 + 0x2000 =
  // 0x3000; an empty one gives 0 and 0x1000.
  const std::uint32_t rawSize = static_cast<std::uint32_t>(AlignUp(rsrc.size(), kFileAlign));
  const std::uint32_t imageSize = static_cast<std::uint32_t>(kSectionRva + AlignUp(rsrc.size(), kSectionAlign));
  Put16(img, opt, 0x10B);             // PE32
  img[opt + 2] = 6;                   // linker version 6.0
  Put32(img, opt + 8, rawSize);       // initialised data
  Put32(img, opt + 24, kSectionRva);  // base of data
  Put32(img, opt + 28, 0x10000000);   // image base
  Put32(img, opt + 32, kSectionAlign);
  Put32(img, opt + 36, kFileAlign);
  Put16(img, opt + 40, 4);  // OS 4.0
  Put16(img, opt + 48, 4);  // subsystem 4.0
  Put32(img, opt + 56, imageSize);
  Put32(img, opt + 60, kFileAlign);  // headers
  Put16(img, opt + 68, 2);           // Windows GUI
  Put32(img, opt + 72, 0x100000);    // stack reserve, commit, heap reserve, commit
  Put32(img, opt + 76, 0x1000);
  Put32(img, opt + 80, 0x100000);
  Put32(img, opt + 84, 0x1000);
  Put32(img, opt + 92, 16);  // data directories
  if (!rsrc.empty()) {
    // The data directories start at opt + 96 with 8 bytes each, and the resource directory is
    // number 2.
    Put32(img, opt + 96 + 2 * 8, kSectionRva);
    Put32(img, opt + 96 + 2 * 8 + 4, static_cast<std::uint32_t>(rsrc.size()));
    // The section header follows the 224-byte optional header.
    const std::size_t sec = opt + 224;
    img.replace(sec, 5, ".rsrc");
    Put32(img, sec + 8, static_cast<std::uint32_t>(rsrc.size()));
    Put32(img, sec + 12, kSectionRva);
    Put32(img, sec + 16, rawSize);
    Put32(img, sec + 20, kFileAlign);
    Put32(img, sec + 36, 0x40000040);  // initialised data, readable
  }
  std::string section = rsrc;
  // Zero padding up to rawSize so the file ends on the file alignment.
  section.resize(rawSize, '\0');
  img += section;
  // Patched last, because the sum covers the finished image with this field skipped.
  Put32(img, opt + 64, PeChecksum(img, opt + 64));
  return img;
}

}  // namespace rudoz::tools
