// UnescapeXMLText: character references, then the five entities.
#include <array>
#include <cstring>

#include "platform/cp1252.h"
#include "xml/internal.h"

namespace rudoz::xml {
namespace detail {

int CharRefByte(std::uint64_t cp) noexcept {
  if (cp == 0 || cp > 0x10FFFF) return -1;
  if (cp < 0x80) return static_cast<int>(cp);
  return cp1252::FromUnicode(static_cast<char32_t>(cp));
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Step 1 of UnescapeXMLText, in place. The rule: take the first "&#", read the
// reference, replace every occurrence of the same reference text by its character (or by
// nothing), and start again. Two observations keep it exact and near linear: nothing before
// the first "&#" changes, so the next search may start one character before it (a replacement
// can only form a new "&#" with the character in front of it), and every replacement makes
// the text shorter, so the loop ends. A reference with an upper-case "X" is replaced as it is
// written (searching for it with a lower-case "x" would find nothing and never end).
void DecodeCharRefs(std::string& s) {
  std::size_t from = 0;
  thread_local std::string pattern;
  for (;;) {
    const std::size_t p = s.find("&#", from);
    if (p == std::string::npos) return;
    std::size_t q = p + 2;
    bool hex = false;
    if (q < s.size() && (s[q] == 'x' || s[q] == 'X')) {
      hex = true;
      ++q;
    }
    const std::size_t ds = q;
    std::uint64_t value = 0;
    while (q < s.size() && (hex ? IsHexDigit(s[q]) : IsDigit(s[q]))) {
      const int d = hex ? HexValue(s[q]) : s[q] - '0';
      value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
      if (value > 0x7FFFFFFF) value = 0x80000000;  // not a number: decodes to nothing
      ++q;
    }
    if (q >= s.size() || s[q] != ';')
      throw EMyXMLConvertError("Missing ';' in the character format: &#" + s.substr(ds, q - ds));
    const int ch = CharRefByte(value);
    pattern.assign(s, p, q + 1 - p);
    // Replace every occurrence from p on (there is none before p).
    std::size_t w = p, r = p;
    for (;;) {
      const std::size_t f = s.find(pattern, r);
      const std::size_t stop = f == std::string::npos ? s.size() : f;
      if (w != r) std::memmove(&s[w], &s[r], stop - r);
      w += stop - r;
      if (f == std::string::npos) break;
      if (ch >= 0) s[w++] = static_cast<char>(ch);
      r = f + pattern.size();
    }
    s.resize(w);
    from = p == 0 ? 0 : p - 1;
  }
}

// Step 2: the five entities. The model replaces each everywhere in the order &apos; &quot;
// &gt; &lt; &amp;; as no replacement can form another entity and &amp; comes last, one pass
// from left to right gives the same text.
void DecodeEntities(std::string& out, std::string_view in) {
  std::size_t i = 0;
  while (i < in.size()) {
    const std::size_t a = in.find('&', i);
    if (a == std::string_view::npos) {
      out.append(in.data() + i, in.size() - i);
      return;
    }
    out.append(in.data() + i, a - i);
    const std::string_view rest = in.substr(a + 1);
    if (rest.substr(0, 5) == "apos;") {
      out += '\'';
      i = a + 6;
    } else if (rest.substr(0, 5) == "quot;") {
      out += '"';
      i = a + 6;
    } else if (rest.substr(0, 3) == "gt;") {
      out += '>';
      i = a + 4;
    } else if (rest.substr(0, 3) == "lt;") {
      out += '<';
      i = a + 4;
    } else if (rest.substr(0, 4) == "amp;") {
      out += '&';
      i = a + 5;
    } else {
      out += '&';
      i = a + 1;
    }
  }
}

// A character that a decoded reference may leave in place without changing how the rest of
// the text decodes, whatever came before it: not '&', '#', ';' and no ASCII letter or digit
// (those could complete or extend another reference or entity).
bool Inert(int c) {
  if (c >= 0x80) return true;
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return false;
  return c != '&' && c != '#' && c != ';';
}

// Decodes the reference or entity at in[a] ('&') into out; returns the characters it took, or
// 0 when the one-pass decoding does not apply (see DecodeOnePass). *made is the number of
// characters written (0 for a reference that decodes to nothing). *bare is set once an '&'
// that starts no reference or entity has been written.
inline std::size_t DecodeOne(char* out, const char* in, std::size_t a, std::size_t size, std::size_t* made,
                             bool* bare) noexcept {
  const char* r = in + a + 1;
  const std::size_t left = size - a - 1;
  if (left > 0 && r[0] == '#') {
    std::size_t q = 1;
    bool hex = false;
    if (q < left && (r[q] == 'x' || r[q] == 'X')) {
      hex = true;
      ++q;
    }
    std::uint64_t value = 0;
    while (q < left && (hex ? IsHexDigit(r[q]) : IsDigit(r[q]))) {
      value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(hex ? HexValue(r[q]) : r[q] - '0');
      if (value > 0x7FFFFFFF) value = 0x80000000;
      ++q;
    }
    if (q >= left || r[q] != ';') return 0;
    const int ch = CharRefByte(value);
    // Without a bare '&' before it, nothing a reference leaves (or removes) can join an entity,
    // and only an '&' can start another reference.
    if (*bare ? (ch < 0 || !Inert(ch)) : ch == '&') return 0;
    if (ch < 0) {
      *made = 0;
    } else {
      *out = static_cast<char>(ch);
      *made = 1;
    }
    return q + 2;
  }
  char c = '&';
  std::size_t len = 1;
  if (left >= 3 && r[2] == ';' && r[1] == 't' && (r[0] == 'l' || r[0] == 'g')) {
    c = r[0] == 'l' ? '<' : '>';
    len = 4;
  } else if (left >= 4 && r[0] == 'a' && r[1] == 'm' && r[2] == 'p' && r[3] == ';') {
    len = 5;
  } else if (left >= 5 && r[4] == ';') {
    if (r[0] == 'a' && r[1] == 'p' && r[2] == 'o' && r[3] == 's') {
      c = '\'';
      len = 6;
    } else if (r[0] == 'q' && r[1] == 'u' && r[2] == 'o' && r[3] == 't') {
      c = '"';
      len = 6;
    }
  }
  if (len == 1) *bare = true;
  *out = c;
  *made = 1;
  return len;
}

// One pass from left to right, decoding references and entities where they stand. The full
// procedure replaces each reference everywhere and then the entities; its result is this
// pass's whenever every character reference is complete and no decoded character can create,
// complete or join another reference or entity: a reference's replace-all then hits exactly the
// places of its own text. A decoded letter, digit, ';' or '#', or a reference that decodes to
// nothing, can do that only next to an '&' that starts no reference or entity (a bare '&');
// a decoded '&' always can. In those cases this returns nullptr and the caller runs the full
// procedure.
//
// Plain runs are copied sixteen bytes at a time: the output never runs ahead of the input, so
// a store of sixteen bytes at the output stays inside its text.size() bytes whenever sixteen
// bytes of input are left.
char* DecodeOnePass(char* out, std::string_view text) {
  const char* in = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  std::size_t made = 0;
  bool bare = false;
#ifdef __SSE2__
  const __m128i va = _mm_set1_epi8('&');
  while (size - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, va)));
    if (m == 0) {
      i += 16;
      out += 16;
      continue;
    }
    const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
    out += k;
    const std::size_t used = DecodeOne(out, in, i + k, size, &made, &bare);
    if (used == 0) return nullptr;
    out += made;
    i += k + used;
  }
#endif
  while (i < size) {  // the last bytes: runs found with memchr
    const void* f = std::memchr(in + i, '&', size - i);
    const std::size_t a = f == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(f) - in);
    std::memcpy(out, in + i, a - i);
    out += a - i;
    if (f == nullptr) break;
    const std::size_t used = DecodeOne(out, in, a, size, &made, &bare);
    if (used == 0) return nullptr;
    out += made;
    i = a + used;
  }
  return out;
}

}  // namespace

std::size_t DecodeTo(char* out, std::string_view text, std::string& work) {
  if (char* e = DecodeOnePass(out, text)) return static_cast<std::size_t>(e - out);
  work.assign(text);
  DecodeCharRefs(work);  // may raise
  std::string decoded;
  DecodeEntities(decoded, work);
  std::memcpy(out, decoded.data(), decoded.size());
  return decoded.size();
}

void UnescapeInto(std::string& out, std::string_view text, std::string& work) {
  out.resize(text.size());
  out.resize(DecodeTo(out.data(), text, work));
}

}  // namespace detail

std::string UnescapeXMLText(std::string_view text) {
  std::string out, work;
  detail::UnescapeInto(out, text, work);
  return out;
}

}  // namespace rudoz::xml
