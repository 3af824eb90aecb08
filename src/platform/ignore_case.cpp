/*
 * Case-insensitive matching built on one 256-entry capitals table computed at compile time; every
 * function maps each byte through it, so comparison, folding and hashing agree on which bytes
 * count as the same letter.
 */
#include "platform/ignore_case.h"

#include <algorithm>
#include <array>

namespace rudoz::platform {
namespace {

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  // ASCII lower case sits 32 above its capital, e.g. 'a' (97) becomes 'A' (65).
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 32);
  // The same offset of 32 holds across this upper block, with 0xF7 left as itself.
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 32);
  t[0x9A] = 0x8A;  // š
  t[0x9C] = 0x8C;  // œ
  t[0x9E] = 0x8E;  // ž
  t[0xFF] = 0x9F;  // ÿ
  return t;
}
constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

bool SameChar(char a, char b) { return kUpper[static_cast<unsigned char>(a)] == kUpper[static_cast<unsigned char>(b)]; }

}  // namespace

unsigned char UpperChar(unsigned char c) { return kUpper[c]; }

std::string FoldCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
  return out;
}

std::uint32_t FoldedHash(std::string_view s) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a over the capitals, folded to 32 bits
  for (char c : s) h = (h ^ kUpper[static_cast<unsigned char>(c)]) * 0x100000001b3ull;
  // XORing the high half into the low half lets all 64 bits of the hash shape the 32-bit result.
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameChar);
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// An empty needle yields the haystack's begin, so it counts as found in any non-empty haystack but
// not in an empty one.
bool ContainsIgnoreCase(std::string_view haystack, std::string_view needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), SameChar) != haystack.end();
}

}  // namespace rudoz::platform
