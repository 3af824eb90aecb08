/*
 * Parses one value of a registry export, starting at its first line. ReadValueLines reads the name
 * ("@" for the default value, or a quoted, escaped name) and then picks a reader by how the data
 * start: quoted text, dword: or hex/hex(N):. Only the hex reader takes further lines, from the
 * front of the remaining text, and it adds their length and count to the returned ValueLines. With
 * a null RegistryValue every reader still runs all its syntax checks but builds no data, so the
 * same code both checks a whole file and later decodes one value.
 */
#include "platform/workstation/registry_value_line.h"

#include <cstdint>
#include <vector>

#include "platform/cp1252.h"
#include "platform/little_endian.h"
#include "platform/text.h"
#include "platform/utf16.h"
#include "platform/workstation/registry_file.h"

namespace rudoz::platform {
namespace {

// Never returns, so every syntax error leaves the parse here and callers need no else branch after
// a check.
[[noreturn]] void Bad(std::string what) { throw ValueLineError{std::move(what)}; }

// Gives the value of one hexadecimal digit of either case, or -1 for any other character; for
// example 'B' gives 11. Callers test for a negative result before using it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted string starting at s[pos] == '"'; on return pos is past the closing quote. The
// unescaped text goes to out when it is given.
bool ParseQuoted(std::string_view s, std::size_t& pos, std::string* out) {
  if (out) out->clear();
  ++pos;
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) {
      if (out) *out += s[pos + 1];
      pos += 2;
      continue;
    }
    if (out) *out += c;
    ++pos;
  }
  // Reaching the end without a closing quote leaves pos at s.size() and reports failure.
  return false;
}

// True when every byte is below 0x80, so ReadValueLines can skip converting pure ASCII names,
// which are the same in UTF-8 and Windows-1252.
bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void ReadText(std::string_view data, ValueLineFormat format, RegistryValue* v) {
  std::size_t p = 0;
  std::string s;
  // The string is parsed even when v is null, so the check for an unterminated string still
  // happens.
  if (!ParseQuoted(data, p, v ? &s : nullptr)) Bad("unterminated string");
  // Only blanks may follow the closing quote; because the caller trimmed the line, any other
  // character fails.
  if (!TrimBlanksLeft(data.substr(p)).empty()) Bad("unexpected text after the closing quote");
  if (!v) return;
  v->type = REG_SZ;
  std::u16string u;
  // For an ANSI file, the UTF-8 text is first taken back to Windows-1252 bytes and then widened,
  // so every character goes through the code page map.
  if (format.ansi)
    u = cp1252::ToUtf16(cp1252::FromUtf8(s));
  else
    Utf8ToUtf16(s, u, true);  // checked when the file was read; a lone surrogate from UTF-16 stays
  v->data = Utf16LeBytes(u, true);
}

void ReadDword(std::string_view data, RegistryValue* v) {
  // substr(6) skips the "dword:" that the caller matched; blanks after the colon are allowed.
  const std::string_view hex = TrimBlanksLeft(data.substr(6));
  // At most 8 digits keeps n within 32 bits: "ffffffff" gives 4294967295, and a ninth digit would
  // shift bits out.
  if (hex.empty() || hex.size() > 8) Bad("bad dword (expected 1 to 8 hexadecimal digits)");
  std::uint32_t n = 0;
  for (char h : hex) {
    const int d = HexDigit(h);
    if (d < 0) Bad("bad dword (expected 1 to 8 hexadecimal digits)");
    // Each digit moves the earlier ones up four bits; for example "1a" gives 1 and then 0x1a = 26.
    n = (n << 4) | static_cast<std::uint32_t>(d);
  }
  if (!v) return;
  v->type = REG_DWORD;
  v->data.resize(4);
  // The value is stored as four little-endian bytes, so 26 becomes 1a 00 00 00.
  StoreLe32(v->data.data(), n);
}

// "hex:" or "hex(N):" and a list of bytes, continued over the lines that a backslash ends.
// `rest` is the text after the value's first line; used lines are taken from its front.
void ReadHex(std::string_view data, std::string_view& rest, ValueLines& read, ValueLineFormat format,
             RegistryValue* v) {
  // Index 3 is just past "hex", which the caller checked the data start with.
  std::size_t p = 3;
  DWORD type = REG_BINARY;
  if (p < data.size() && data[p] == '(') {
    const std::size_t close = data.find(')', p);
    // N must have 1 to 8 digits inside the parentheses: "hex()" and "hex(123456789)" fail, and
    // "hex(7)" gives type 7.
    if (close == std::string_view::npos || close == p + 1 || close - p - 1 > 8)
      Bad("bad hex type (expected hex(N) with N in hexadecimal)");
    type = 0;
    for (std::size_t k = p + 1; k < close; ++k) {
      const int d = HexDigit(data[k]);
      if (d < 0) Bad("bad hex type (expected hex(N) with N in hexadecimal)");
      type = (type << 4) | static_cast<DWORD>(d);
    }
    p = close + 1;
  }
  // The colon must follow directly, so "hex :" is rejected.
  if (p >= data.size() || data[p] != ':') Bad("expected ':' after hex");
  // Each continuation line is appended once; only the end of the list is trimmed.
  std::string list(data.substr(p + 1));
  for (;;) {
    const std::size_t end = TrimBlanksRight(list).size();
    if (end == 0 || list[end - 1] != '\\') break;
    list.resize(end - 1);
    // A final backslash with no line left is an error, not the end of the list.
    if (rest.empty()) Bad("continuation line missing at the end of the file");
    const std::size_t nl = rest.find('\n');
    const std::size_t len = nl == std::string_view::npos ? rest.size() : nl + 1;
    list += TrimBlanks(LineContent(rest.substr(0, len)));
    rest.remove_prefix(len);
    read.length += len;
    ++read.lines;
  }
  std::vector<std::uint8_t> bytes;
  // This is only an estimate of capacity, taken from the usual "xx," form of three characters per
  // byte.
  if (v) bytes.reserve(list.size() / 3 + 1);
  std::string_view items = TrimBlanks(list);
  while (!items.empty()) {
    const std::size_t comma = items.find(',');
    const std::string_view item = TrimBlanks(items.substr(0, comma));
    // An item is one or two hex digits: "1" gives 0x01, while "123" or an empty item between two
    // commas fails.
    if (item.empty() || item.size() > 2 || HexDigit(item[0]) < 0 || (item.size() == 2 && HexDigit(item[1]) < 0))
      Bad("bad hex byte '" + std::string(item) + "'");
    if (v) {
      int b = HexDigit(item[0]);
      if (item.size() == 2) b = b * 16 + HexDigit(item[1]);
      bytes.push_back(static_cast<std::uint8_t>(b));
    }
    if (comma == std::string_view::npos) break;
    items = items.substr(comma + 1);
    // A comma must be followed by another item, so "01,02," fails while "01,02" ends at the npos
    // check above.
    if (TrimBlanksLeft(items).empty()) Bad("bad hex list (trailing comma)");
  }
  if (!v) return;
  v->type = type;
  // For a string type read from a REGEDIT4 file (version5 false), the listed bytes are
  // Windows-1252 and are widened to UTF-16LE; in every other case the bytes are stored exactly as
  // listed.
  if (IsRegistryStringType(type) && !format.version5) {
    // REGEDIT4 keeps string data as ANSI bytes; Windows stores them as UTF-16.
    const std::string ansi(bytes.begin(), bytes.end());
    v->data = Utf16LeBytes(cp1252::ToUtf16(ansi), false);
  } else {
    v->data = std::move(bytes);
  }
}

}  // namespace

// Removes "\n" and then one "\r", so "\r\n", "\n" and a last line without a line end all give the
// same content.
std::string_view LineContent(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

ValueLines ReadValueLines(std::string_view text, ValueLineFormat format, std::string& name, RegistryValue* v) {
  const std::size_t nl = text.find('\n');
  // read starts as just the first physical line; rest is everything after it, and only ReadHex
  // consumes more of it.
  ValueLines read{nl == std::string_view::npos ? text.size() : nl + 1, 1};
  std::string_view rest = text.substr(read.length);
  // The first line is trimmed, so blanks before the name and after the data are ignored.
  const std::string_view c = TrimBlanks(LineContent(text.substr(0, read.length)));
  std::size_t pos = 0;
  if (!c.empty() && c[0] == '@') {
    name.clear();
    pos = 1;
  } else if (!c.empty() && c[0] == '"') {
    if (!ParseQuoted(c, pos, &name)) Bad("unterminated string");
    // A name with non-ASCII characters is converted from its UTF-8 form to Windows-1252 bytes.
    if (!IsAscii(name)) name = cp1252::FromUtf8(name);
  } else {
    Bad("expected a key line, a value line or a comment");
  }
  while (pos < c.size() && (c[pos] == ' ' || c[pos] == '\t')) ++pos;
  // Blanks are allowed on both sides of '=', but the '=' itself is required.
  if (pos >= c.size() || c[pos] != '=') Bad("expected '=' after the value name");
  ++pos;
  while (pos < c.size() && (c[pos] == ' ' || c[pos] == '\t')) ++pos;
  const std::string_view data = c.substr(pos);
  if (data.empty()) Bad("value without data");
  // The readers are tried in order: quoted text, then dword:, then anything starting with hex. A
  // lone "-" gets its own message.
  if (data.front() == '"')
    ReadText(data, format, v);
  else if (data.rfind("dword:", 0) == 0)
    ReadDword(data, v);
  else if (data.rfind("hex", 0) == 0)
    ReadHex(data, rest, read, format, v);
  else if (data == "-")
    Bad("value deletion is not allowed in a workstation registry");
  else
    Bad("bad value data (expected \"text\", dword:, hex: or hex(N):)");
  // Only the name is copied here, because each reader has already set type and data; with v null,
  // only name is filled.
  if (v) v->name = name;
  return read;
}

}  // namespace rudoz::platform
