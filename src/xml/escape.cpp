// Escaping for plain and canonical output, and line-end normalisation.
#include <array>
#include <cstring>

#include "platform/cp1252.h"
#include "xml/internal.h"

namespace rudoz::xml {
namespace detail {

namespace {

// Per-byte lookup: special marks the bytes that need replacing and rep holds their replacement
// text; byte 0 is never marked, so it is copied unchanged.
struct EscapeTable {
  std::array<std::string, 256> rep;
  std::array<bool, 256> special{};
};

// Built once, on the first call, as a function-local static. Control bytes other than tab, LF and
// CR, and every byte from 127 up, become decimal character references to their code point, with
// bytes from 0x80 mapped through cp1252::ToUnicode; byte 1, for example, becomes "&#1;".
const EscapeTable& XMLTable() {
  static const EscapeTable t = [] {
    EscapeTable e;
    for (int b = 1; b < 256; ++b) {
      if ((b >= 1 && b <= 8) || b == 11 || b == 12 || (b >= 14 && b <= 31) || b >= 127) {
        const char32_t cp = b < 0x80 ? static_cast<char32_t>(b) : cp1252::ToUnicode(static_cast<unsigned char>(b));
        e.rep[b] = "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ";";
        e.special[b] = true;
      }
    }
    // Both quote kinds are escaped too, so the one table serves element text and attribute values
    // alike.
    e.rep['&'] = "&amp;";
    e.rep['<'] = "&lt;";
    e.rep['>'] = "&gt;";
    e.rep['"'] = "&quot;";
    e.rep['\''] = "&apos;";
    for (unsigned char c : {'&', '<', '>', '"', '\''}) e.special[c] = true;
    return e;
  }();
  return t;
}

// Copies each run of ordinary bytes with a single append, then replaces one special byte: "a<b"
// appends "a", then "&lt;", then "b".
template <class Pred, class Rep>
void AppendEscaped(std::string& out, std::string_view text, Pred special, Rep rep) {
  const char* p = text.data();
  const char* e = p + text.size();
  while (p < e) {
    const char* s = p;
    while (p < e && !special(static_cast<unsigned char>(*p))) ++p;
    out.append(s, static_cast<std::size_t>(p - s));
    if (p < e) {
      out += rep(static_cast<unsigned char>(*p));
      ++p;
    }
  }
}

}  // namespace

void AppendEscapedXML(std::string& out, std::string_view text) {
  const EscapeTable& t = XMLTable();
  AppendEscaped(
      out, text, [&t](unsigned char c) { return t.special[c]; },
      [&t](unsigned char c) -> const std::string& { return t.rep[c]; });
}

// Canonical text escapes only &, <, > and CR; CR is the only other byte the predicate lets
// through, so it alone reaches the default branch.
void AppendEscapedCanonicalText(std::string& out, std::string_view text) {
  AppendEscaped(
      out, text, [](unsigned char c) { return c == '&' || c == '<' || c == '>' || c == '\r'; },
      [](unsigned char c) -> std::string_view {
        switch (c) {
          case '&':
            return "&amp;";
          case '<':
            return "&lt;";
          case '>':
            return "&gt;";
          default:
            return "&#xD;";
        }
      });
}

// Attribute values also escape the double quote, tab and LF, while '>' stays literal; again CR is
// the only byte left for the default branch.
void AppendEscapedCanonicalAttr(std::string& out, std::string_view text) {
  AppendEscaped(
      out, text,
      [](unsigned char c) { return c == '&' || c == '<' || c == '"' || c == '\t' || c == '\n' || c == '\r'; },
      [](unsigned char c) -> std::string_view {
        switch (c) {
          case '&':
            return "&amp;";
          case '<':
            return "&lt;";
          case '"':
            return "&quot;";
          case '\t':
            return "&#x9;";
          case '\n':
            return "&#xA;";
          default:
            return "&#xD;";
        }
      });
}

// CR LF → LF, CR → LF and LF LF → LF, each repeated until none is left: every run of CR and LF
// characters becomes one LF.
void AppendNormalizedLineEnds(std::string& out, std::string_view text) {
  // Traced on "a\r\n\nb": CR is found at index 1, "a" and one LF are appended, the loop skips the
  // whole CR LF LF run to index 4, finds no further break and appends "b", giving "a\nb".
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t b = text.find_first_of("\r\n", i);
    if (b == std::string_view::npos) {
      out.append(text.data() + i, text.size() - i);
      return;
    }
    out.append(text.data() + i, b - i);
    out += '\n';
    i = b;
    while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
  }
}

}  // namespace detail

// Each public form appends to an empty string through the matching detail function and returns the
// result.
std::string EscapeXMLText(std::string_view text) {
  std::string out;
  detail::AppendEscapedXML(out, text);
  return out;
}

std::string EscapeCanonicalText(std::string_view text) {
  std::string out;
  detail::AppendEscapedCanonicalText(out, text);
  return out;
}

std::string EscapeCanonicalAttr(std::string_view text) {
  std::string out;
  detail::AppendEscapedCanonicalAttr(out, text);
  return out;
}

std::string NormalizeLineEnds(std::string_view text) {
  std::string out;
  detail::AppendNormalizedLineEnds(out, text);
  return out;
}

}  // namespace rudoz::xml
