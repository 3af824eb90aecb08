/*
 * Walks a PE image's resource tree to the data of one resource. ReadLayout reads the headers for
 * the section table and the resource directory's address, ToOffset turns such addresses into file
 * offsets, and FindPeResource descends through type, name and first language to a data entry.
 * Every read goes through Reader, which turns an out-of-range access into a failed flag.
 */
#include "platform/pe_resources.h"

#include <algorithm>

#include "platform/cp1252.h"
#include "platform/ignore_case.h"

namespace rudoz::platform {

ResourceName::ResourceName(std::string_view name) : value_(std::string(name)) {
  // Only "#" followed by one to five digits is read as a number, and only when it fits in 16 bits:
  // "#242" becomes 242, while "#70000" and "#" stay texts.
  if (name.size() > 1 && name.size() <= 6 && name[0] == '#' &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    unsigned long n = std::stoul(std::string(name.substr(1)));
    if (n <= 0xFFFF) value_ = static_cast<std::uint16_t>(n);
  }
}

namespace {

// Little-endian reads that fail (ok = false) instead of reading past the end.
struct Reader {
  std::string_view bytes;
  bool ok = true;
  std::uint32_t U16(std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < 2) {
      ok = false;
      return 0;
    }
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
  }
  std::uint32_t U32(std::size_t at) { return U16(at) | (U16(at + 2) << 16); }
};

struct PeLayout {
  std::size_t sectionTable = 0;
  std::uint32_t sections = 0;
  std::uint32_t resourceRva = 0, resourceSize = 0;
};

bool ReadLayout(std::string_view image, PeLayout& out) {
  Reader r{image};
  if (image.size() < 64 || image.substr(0, 2) != "MZ") return false;
  const std::size_t pe = r.U32(0x3C);
  if (!r.ok || pe > image.size() || image.size() - pe < 24 || image.substr(pe, 4) != std::string_view("PE\0\0", 4))
    return false;
  const std::size_t coff = pe + 4;
  out.sections = r.U16(coff + 2);
  const std::uint32_t optSize = r.U16(coff + 16);
  const std::size_t opt = coff + 20;
  const std::uint32_t magic = r.U16(opt);
  if (!r.ok || (magic != 0x10B && magic != 0x20B)) return false;
  // The data directories start 96 bytes into a PE32 optional header and 112 bytes into a PE32+
  // one, with their count 4 bytes before them.
  const std::size_t dirs = opt + (magic == 0x10B ? 96 : 112);
  const std::uint32_t dirCount = r.U32(opt + (magic == 0x10B ? 92 : 108));
  if (!r.ok) return false;
  out.sectionTable = opt + optSize;
  // Entry 2 of the data directories is the resource table; it is read only when both the count and
  // the optional header's size cover it, otherwise the image simply has no resources.
  if (dirCount >= 3 && dirs + 3 * 8 <= opt + optSize) {
    out.resourceRva = r.U32(dirs + 2 * 8);
    out.resourceSize = r.U32(dirs + 2 * 8 + 4);
    if (!r.ok) out.resourceRva = out.resourceSize = 0;
  }
  return true;
}

// Maps a relative virtual address range to a file offset through the section table.
bool ToOffset(std::string_view image, const PeLayout& l, std::uint32_t rva, std::uint32_t len, std::size_t& out) {
  Reader r{image};
  for (std::uint32_t i = 0; i < l.sections && i < 96; ++i) {
    const std::size_t s = l.sectionTable + i * 40;
    const std::uint32_t vsize = r.U32(s + 8), va = r.U32(s + 12), rawSize = r.U32(s + 16), raw = r.U32(s + 20);
    if (!r.ok) return false;
    // The mapped span is the virtual size capped by the raw size, or the raw size when the virtual
    // size is 0, so a range is only mapped where the file really holds the section's bytes.
    const std::uint32_t span = vsize ? std::min(vsize, rawSize) : rawSize;
    if (rva >= va && static_cast<std::uint64_t>(rva) + len <= static_cast<std::uint64_t>(va) + span) {
      const std::uint64_t off = static_cast<std::uint64_t>(raw) + (rva - va);
      if (off + len > image.size()) return false;
      out = static_cast<std::size_t>(off);
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsPeImage(std::string_view image) {
  PeLayout l;
  return ReadLayout(image, l);
}

std::optional<std::string_view> FindPeResource(std::string_view image, const ResourceName& type,
                                               const std::optional<ResourceName>& name, LONG& error) {
  PeLayout l;
  if (!ReadLayout(image, l)) {
    error = ERROR_BAD_EXE_FORMAT;
    return std::nullopt;
  }
  error = ERROR_RESOURCE_DATA_NOT_FOUND;
  std::size_t root = 0;
  if (l.resourceRva == 0 || l.resourceSize < 16 || !ToOffset(image, l, l.resourceRva, 16, root)) return std::nullopt;
  // The tree may not reach past the resource section or the file.
  const std::size_t limit = std::min<std::size_t>(image.size(), root + l.resourceSize);
  Reader r{image.substr(0, limit)};

  // The entry of a directory that matches `key` (nullopt: the first entry); its offset field.
  auto lookup = [&](std::size_t dir, const std::optional<ResourceName>& key, std::uint32_t& target) {
    const std::uint32_t named = r.U16(dir + 12), ids = r.U16(dir + 14);
    if (!r.ok) return false;
    for (std::uint32_t i = 0; i < named + ids; ++i) {
      const std::size_t e = dir + 16 + static_cast<std::size_t>(i) * 8;
      const std::uint32_t id = r.U32(e), off = r.U32(e + 4);
      if (!r.ok) return false;
      bool match = !key.has_value();
      // An entry id without the high bit is a number; with it, the low bits are the offset from
      // the root of a length-prefixed UTF-16 name.
      if (!match && !(id & 0x80000000u)) {
        match = key->IsNumber() && key->Number() == id;
      } else if (!match) {
        if (key->IsNumber()) continue;
        const std::size_t at = root + (id & 0x7FFFFFFFu);
        const std::uint32_t length = r.U16(at);
        if (!r.ok || at + 2 + 2 * static_cast<std::size_t>(length) > limit) return false;
        std::u16string text;
        for (std::uint32_t k = 0; k < length; ++k) text += static_cast<char16_t>(r.U16(at + 2 + 2 * k));
        // The name is converted to Windows-1252 before comparing, so it folds case like every
        // other text here.
        match = EqualsIgnoreCase(cp1252::FromUtf16(text), key->Text());
      }
      if (match) {
        target = off;
        return true;
      }
    }
    return false;
  };
  auto subdir = [&](std::uint32_t off, std::size_t& out) {
    // A subdirectory is marked by the high bit of the offset; a leaf at the type or name level
    // fails the lookup.
    if (!(off & 0x80000000u)) return false;
    out = root + (off & 0x7FFFFFFFu);
    return out + 16 <= limit;
  };

  std::uint32_t off = 0;
  std::size_t names = 0, languages = 0;
  error = ERROR_RESOURCE_TYPE_NOT_FOUND;
  if (!lookup(root, type, off) || !subdir(off, names)) return std::nullopt;
  error = ERROR_RESOURCE_NAME_NOT_FOUND;
  if (!lookup(names, name, off) || !subdir(off, languages)) return std::nullopt;
  // The language level takes its first entry, which must point at a data entry and not at another
  // directory.
  if (!lookup(languages, std::nullopt, off) || (off & 0x80000000u)) return std::nullopt;
  const std::size_t entry = root + off;
  // The data entry holds an address, not a file offset, so it is mapped through ToOffset again.
  const std::uint32_t dataRva = r.U32(entry), dataSize = r.U32(entry + 4);
  if (!r.ok) return std::nullopt;
  std::size_t at = 0;
  // A zero-size resource skips mapping and yields an empty view at offset 0.
  if (dataSize != 0 && !ToOffset(image, l, dataRva, dataSize, at)) return std::nullopt;
  error = ERROR_SUCCESS;
  return image.substr(at, dataSize);
}

}  // namespace rudoz::platform
