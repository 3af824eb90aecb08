/*
 * Pulls the RT_VERSION resource out of a PE image and answers path queries over its tree of
 * length-prefixed nodes. ExtractVersionResource gets the bytes from FindPeResource and folds its
 * errors into two codes. VerQueryValue parses the root with ParseNode, then handles each
 * backslash-separated part in turn by scanning the current node's children for a key that matches
 * without regard to case, and finally copies out the value of the node it stops on. Every offset
 * ParseNode reads is checked against the enclosing node's end, so a bad length fails the query.
 */
#include "platform/version_resource.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/cp1252.h"
#include "platform/ignore_case.h"
#include "platform/little_endian.h"
#include "platform/pe_resources.h"
#include "platform/utf16.h"

namespace rudoz::platform {

std::optional<std::vector<std::uint8_t>> ExtractVersionResource(std::string_view image, LONG& error) {
  auto data = FindPeResource(image, RT_VERSION, std::nullopt, error);
  // A "not an executable" result is reported as ERROR_BAD_FORMAT. Any other failure, including an
  // empty resource found with success, becomes ERROR_RESOURCE_TYPE_NOT_FOUND.
  if (error == ERROR_BAD_EXE_FORMAT) error = ERROR_BAD_FORMAT;
  if (!data || data->empty()) {
    if (error != ERROR_BAD_FORMAT) error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(data->begin(), data->end());
}

namespace {

// Byte offsets into the block. start and end bound the node, value is where its value begins, and
// children is where its first child may begin; valueLength and type are the raw header words.
struct Node {
  std::size_t start = 0, end = 0;
  std::uint32_t valueLength = 0, type = 0;
  std::u16string key;
  std::size_t value = 0, children = 0;
};

// A header is three 16-bit words (length, value length, type) followed by a NUL-terminated UTF-16
// key. The length must cover the header and stay within limit.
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
  // Rounds up to a 4-byte boundary, so a key ending at offset 38 puts the value at 40.
  p = (p + 3) & ~std::size_t{3};
  n.value = p;
  // Type 1 is text, whose valueLength counts 16-bit units: 5 units take 10 bytes.
  std::size_t valueBytes = n.type == 1 ? n.valueLength * 2u : n.valueLength;
  if (n.value + valueBytes > n.end) {
    // A value that would overrun its node is refused, unless its declared length is zero; then it
    // is placed, empty, at the node's end.
    if (n.valueLength != 0) return false;
    n.value = n.end;
  }
  // Children follow the value on the next 4-byte boundary, clamped to end: a 6-byte value at 40
  // puts them at 48.
  n.children = std::min(n.end, (n.value + valueBytes + 3) & ~std::size_t{3});
  return true;
}

}  // namespace

// Leading and doubled backslashes are skipped, so "\" or an empty path yields the root node's
// value.
bool VerQueryValue(const std::vector<std::uint8_t>& block, std::string_view subBlock, std::vector<std::uint8_t>& value,
                   std::uint32_t& length) {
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
    // A remainder too short for a header ends the scan. A child that fails to parse fails the
    // whole query.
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
    // The unit count is clamped to the bytes left in the node. The value is converted to
    // Windows-1252 and gets a NUL if it lacks one, but length stays the declared count.
    const std::size_t units = std::min<std::size_t>(node.valueLength, (node.end - std::min(node.end, node.value)) / 2);
    const std::u16string text = Utf16FromLe(block.data() + node.value, units * 2);
    std::string ansi = cp1252::FromUtf16(text);
    value.assign(ansi.begin(), ansi.end());
    if (value.empty() || value.back() != 0) value.push_back(0);
    length = node.valueLength;
  } else {
    // ParseNode has already kept value plus valueLength within the node.
    value.assign(block.begin() + static_cast<std::ptrdiff_t>(node.value),
                 block.begin() + static_cast<std::ptrdiff_t>(node.value + node.valueLength));
    length = node.valueLength;
  }
  return true;
}

}  // namespace rudoz::platform
