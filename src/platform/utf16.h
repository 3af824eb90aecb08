#pragma once
// UTF-8 and UTF-16 (as Windows keeps text: UTF-16LE bytes) in one place, for the registry export,
// version resources and the COM stand-ins. Windows-1252 conversions are in platform/cp1252.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rudoz::platform {

// Decodes the code point at s[pos] and moves pos past it; false (pos unchanged) when the bytes
// there are not a well-formed UTF-8 sequence: overlong forms, code points above U+10FFFF and
// encoded surrogates are refused (the last are let through when asked, for the text that
// Utf16ToUtf8 made of a lone surrogate).
bool DecodeUtf8(std::string_view s, std::size_t& pos, char32_t& cp, bool allowSurrogates = false);
// The whole text; false on the first malformed sequence.
bool Utf8ToUtf16(std::string_view s, std::u16string& out, bool allowSurrogates = false);
// The position of the first malformed sequence, or npos.
std::size_t FindInvalidUtf8(std::string_view s);
// A lone surrogate is kept as its three-byte form, so that nothing is lost.
std::string Utf16ToUtf8(std::u16string_view s);

// UTF-16LE bytes of a text, with a NUL terminator when asked.
std::vector<std::uint8_t> Utf16LeBytes(std::u16string_view s, bool terminate);
// The text of UTF-16LE bytes (an odd last byte is ignored).
std::u16string Utf16FromLe(const void* data, std::size_t bytes);
inline std::u16string Utf16FromLe(const std::vector<std::uint8_t>& bytes) {
  return Utf16FromLe(bytes.data(), bytes.size());
}

}  // namespace rudoz::platform
