/*
 * Converts between UTF-8, UTF-16 strings and little-endian UTF-16 bytes. DecodeUtf8 reads one code
 * point and advances pos only on success. FindInvalidUtf8 and Utf8ToUtf16 build on it, and
 * Utf8ToUtf16 splits code points above 0xFFFF into surrogate pairs. Utf16ToUtf8 joins valid pairs
 * and passes every resulting code point to cp1252::AppendUtf8.
 */
#include "platform/utf16.h"

#include "platform/cp1252.h"
#include "platform/little_endian.h"

namespace rudoz::platform {

bool DecodeUtf8(std::string_view s, std::size_t& pos, char32_t& cp, bool allowSurrogates) {
  // pos must be below s.size(). The lead byte sets the sequence length, and lead bytes from 0x80
  // to 0xBF, or from 0xF8 up, are rejected.
  const unsigned char c = static_cast<unsigned char>(s[pos]);
  std::size_t len;
  char32_t value;
  if (c < 0x80) {
    value = c;
    len = 1;
  } else if ((c & 0xE0) == 0xC0) {
    value = c & 0x1F;
    len = 2;
  } else if ((c & 0xF0) == 0xE0) {
    value = c & 0x0F;
    len = 3;
  } else if ((c & 0xF8) == 0xF0) {
    value = c & 0x07;
    len = 4;
  } else
    return false;
  if (pos + len > s.size()) return false;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[pos + k]);
    if ((cc & 0xC0) != 0x80) return false;
    value = (value << 6) | (cc & 0x3F);
  }
  // Overlong forms are rejected: C0 80 decodes to 0, which is below the two-byte minimum of 0x80.
  constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[len] || value > 0x10FFFF) return false;
  if (!allowSurrogates && value >= 0xD800 && value <= 0xDFFF) return false;
  cp = value;
  pos += len;
  return true;
}

std::size_t FindInvalidUtf8(std::string_view s) {
  char32_t cp;
  for (std::size_t i = 0; i < s.size();)
    if (!DecodeUtf8(s, i, cp)) return i;
  return std::string_view::npos;
}

bool Utf8ToUtf16(std::string_view s, std::u16string& out, bool allowSurrogates) {
  out.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp;
    if (!DecodeUtf8(s, i, cp, allowSurrogates)) return false;
    if (cp >= 0x10000) {
      // For example, U+1F600 minus 0x10000 is 0xF600, which gives the units 0xD83D and 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // Unpaired surrogates are passed on alone as single code points.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    cp1252::AppendUtf8(out, cp);
  }
  return out;
}

std::vector<std::uint8_t> Utf16LeBytes(std::u16string_view s, bool terminate) {
  // With terminate set, the vector has two extra bytes, left zero by its value-initialisation.
  std::vector<std::uint8_t> out((s.size() + (terminate ? 1 : 0)) * 2);
  for (std::size_t i = 0; i < s.size(); ++i) StoreLe16(out.data() + 2 * i, s[i]);
  return out;
}

std::u16string Utf16FromLe(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  // An odd trailing byte is dropped.
  std::u16string s(bytes / 2, u'\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char16_t>(LoadLe16(p + 2 * i));
  return s;
}

}  // namespace rudoz::platform
