#include "platform/version_resource.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/cp1252.h"
#include "platform/ignore_case.h"
#include "platform/little_endian.h"
#include "platform/utf16.h"

namespace rudoz::platform {
namespace {

struct Reader {
  std::string_view bytes;
  bool ok = true;
  std::uint32_t U16(std::size_t at) {
    if (at + 2 > bytes.size()) { ok = false; return 0; }
    return LoadLe16(bytes.data() + at);
  }
  std::uint32_t U32(std::size_t at) { return U16(at) | (U16(at + 2) << 16); }
};

constexpr std::uint32_t kRtVersion = 16;

}  // namespace

std::optional<std::vector<std::uint8_t>> ExtractVersionResource(std::string_view image, LONG& error) {
  error = ERROR_BAD_FORMAT;
  Reader r{image};
  if (image.size() < 64 || image.substr(0, 2) != "MZ") return std::nullopt;
  std::size_t pe = r.U32(0x3C);
  if (!r.ok || pe > image.size() || image.size() - pe < 24 || image.substr(pe, 4) != std::string_view("PE\0\0", 4))
    return std::nullopt;
  std::size_t coff = pe + 4;
  std::uint32_t sections = r.U16(coff + 2);
  std::uint32_t optSize = r.U16(coff + 16);
  std::size_t opt = coff + 20;
  std::uint32_t magic = r.U16(opt);
  if (!r.ok || (magic != 0x10B && magic != 0x20B)) return std::nullopt;
  std::size_t dirs = opt + (magic == 0x10B ? 96 : 112);
  std::uint32_t dirCount = r.U32(opt + (magic == 0x10B ? 92 : 108));
  if (!r.ok) return std::nullopt;
  error = ERROR_RESOURCE_TYPE_NOT_FOUND;
  if (dirCount < 3 || dirs + 3 * 8 > opt + optSize) return std::nullopt;
  std::uint32_t resRva = r.U32(dirs + 2 * 8);
  std::uint32_t resSize = r.U32(dirs + 2 * 8 + 4);
  if (!r.ok || resRva == 0 || resSize == 0) return std::nullopt;

  // Maps a relative virtual address to a file offset through the section table.
  std::size_t table = opt + optSize;
  auto toOffset = [&](std::uint32_t rva, std::uint32_t len, std::size_t& out) {
    for (std::uint32_t i = 0; i < sections && i < 96; ++i) {
      std::size_t s = table + i * 40;
      std::uint32_t vsize = r.U32(s + 8), va = r.U32(s + 12), rawSize = r.U32(s + 16), raw = r.U32(s + 20);
      if (!r.ok) return false;
      std::uint32_t span = vsize ? std::min(vsize, rawSize) : rawSize;
      if (rva >= va && static_cast<std::uint64_t>(rva) + len <= static_cast<std::uint64_t>(va) + span) {
        std::uint64_t off = static_cast<std::uint64_t>(raw) + (rva - va);
        if (off + len > image.size()) return false;
        out = static_cast<std::size_t>(off);
        return true;
      }
    }
    return false;
  };
  std::size_t root;
  if (!toOffset(resRva, 16, root)) return std::nullopt;
  // Walks one level of the resource tree: the entry with the given id, or the first entry.
  auto entry = [&](std::size_t dir, bool anyId, std::uint32_t id, std::uint32_t& target) {
    std::uint32_t named = r.U16(dir + 12), ids = r.U16(dir + 14);
    for (std::uint32_t i = 0; i < named + ids && i < 4096; ++i) {
      std::size_t e = dir + 16 + i * 8;
      if (e + 8 > root + resSize || e + 8 > image.size()) return false;
      std::uint32_t name = r.U32(e), off = r.U32(e + 4);
      if (!r.ok) return false;
      if (anyId || (!(name & 0x80000000u) && name == id)) {
        target = off;
        return true;
      }
    }
    return false;
  };
  std::uint32_t off = 0;
  if (!entry(root, false, kRtVersion, off) || !(off & 0x80000000u)) return std::nullopt;
  std::size_t level2 = root + (off & 0x7FFFFFFFu);
  if (level2 + 16 > image.size() || !entry(level2, true, 0, off) || !(off & 0x80000000u)) return std::nullopt;
  std::size_t level3 = root + (off & 0x7FFFFFFFu);
  if (level3 + 16 > image.size() || !entry(level3, true, 0, off) || (off & 0x80000000u)) return std::nullopt;
  std::size_t data = root + off;
  if (data + 16 > image.size()) return std::nullopt;
  std::uint32_t dataRva = r.U32(data), dataSize = r.U32(data + 4);
  std::size_t at;
  if (!r.ok || dataSize == 0 || !toOffset(dataRva, dataSize, at)) return std::nullopt;
  error = 0;
  return std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(at),
                                   image.begin() + static_cast<std::ptrdiff_t>(at + dataSize));
}

namespace {

struct Node {
  std::size_t start = 0, end = 0;
  std::uint32_t valueLength = 0, type = 0;
  std::u16string key;
  std::size_t value = 0, children = 0;
};

bool ParseNode(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t limit, Node& n) {
  auto u16 = [&](std::size_t p) -> std::uint32_t { return LoadLe16(b.data() + p); };
  if (at + 6 > limit) return false;
  std::uint32_t length = u16(at);
  if (length < 6 || at + length > limit) return false;
  n.start = at;
  n.end = at + length;
  n.valueLength = u16(at + 2);
  n.type = u16(at + 4);
  std::size_t p = at + 6;
  n.key.clear();
  while (true) {
    if (p + 2 > n.end) return false;
    char16_t c = static_cast<char16_t>(u16(p));
    p += 2;
    if (c == 0) break;
    n.key += c;
  }
  p = (p + 3) & ~std::size_t{3};
  n.value = p;
  std::size_t valueBytes = n.type == 1 ? n.valueLength * 2u : n.valueLength;
  if (n.value + valueBytes > n.end) {
    if (n.valueLength != 0) return false;
    n.value = n.end;
  }
  n.children = std::min(n.end, (n.value + valueBytes + 3) & ~std::size_t{3});
  return true;
}

}  // namespace

bool VerQueryValue(const std::vector<std::uint8_t>& block, std::string_view subBlock,
                   std::vector<std::uint8_t>& value, std::uint32_t& length) {
  Node node;
  if (!ParseNode(block, 0, block.size(), node)) return false;
  std::size_t pos = 0;
  while (pos < subBlock.size()) {
    while (pos < subBlock.size() && subBlock[pos] == '\\') ++pos;
    if (pos >= subBlock.size()) break;
    std::size_t next = subBlock.find('\\', pos);
    std::string part(subBlock.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
    pos = next == std::string_view::npos ? subBlock.size() : next;
    bool found = false;
    for (std::size_t c = node.children; c + 6 <= node.end;) {
      Node child;
      if (!ParseNode(block, c, node.end, child)) return false;
      if (EqualsIgnoreCase(cp1252::FromUtf16(child.key), part)) {
        node = child;
        found = true;
        break;
      }
      c = (child.end + 3) & ~std::size_t{3};
    }
    if (!found) return false;
  }
  if (node.type == 1) {
    const std::size_t units = std::min<std::size_t>(node.valueLength, (node.end - std::min(node.end, node.value)) / 2);
    const std::u16string text = Utf16FromLe(block.data() + node.value, units * 2);
    std::string ansi = cp1252::FromUtf16(text);
    value.assign(ansi.begin(), ansi.end());
    if (value.empty() || value.back() != 0) value.push_back(0);
    length = node.valueLength;
  } else {
    value.assign(block.begin() + static_cast<std::ptrdiff_t>(node.value),
                 block.begin() + static_cast<std::ptrdiff_t>(node.value + node.valueLength));
    length = node.valueLength;
  }
  return true;
}

}  // namespace rudoz::platform
