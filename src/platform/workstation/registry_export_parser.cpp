// Reading a registry export: the file's encoding and header, then its lines one by one (key
// lines, value lines with their continuations, comments), each kept as written for the rewrite.
// Every step is linear in the file: a line is looked at a fixed number of times, a value's
// continuation lines are appended once, and a value is found among its key's by name.
#include <algorithm>
#include <string>

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/host_io.h"
#include "platform/little_endian.h"
#include "platform/text.h"
#include "platform/utf16.h"
#include "platform/workstation/registry_file.h"

namespace rudoz::platform {

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";
// Windows keeps no key more than 512 levels below its root.
constexpr long kMaxKeyDepth = 512;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses a quoted string starting at s[pos] == '"'; on return pos is past the closing quote.
bool ParseQuoted(std::string_view s, std::size_t& pos, std::string& out) {
  out.clear();
  ++pos;
  while (pos < s.size()) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) {
      out += s[pos + 1];
      pos += 2;
      continue;
    }
    out += c;
    ++pos;
  }
  return false;
}

// A physical line without its line end.
std::string_view Content(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

class RegistryExportParser {
 public:
  RegistryExportParser(std::string_view bytes, const std::string& file) : bytes_(bytes), file_(file) {}

  RegistryFile Run() {
    DecodeText();
    ReadHeader();
    std::string_view raw;
    while (NextLine(raw)) {
      startLine_ = lineNo_;
      const std::string_view c = TrimBlanks(Content(raw));
      if (c.empty() || c.front() == ';') {
        rf_.entries_.push_back({std::string(raw)});
      } else if (c.front() == '[') {
        ReadKeyLine(raw, c);
      } else {
        if (!current_) Fail("value line before the first key line");
        ReadValueLine(raw, c);
      }
    }
    return std::move(rf_);
  }

 private:
  // Errors name the line a key, value or comment starts on.
  [[noreturn]] void Fail(const std::string& what) const { FailAt(startLine_, what); }
  [[noreturn]] void FailAt(int line, const std::string& what) const {
    throw WorkstationError(file_ + ", line " + std::to_string(line) + ": " + what);
  }

  // The file's text in UTF-8, and the encoding it came in.
  void DecodeText() {
    const std::string_view b = bytes_;
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE) {
      rf_.encoding_ = RegistryFile::Encoding::Utf16Le;
      if (b.size() % 2 != 0) FailAt(1, "UTF-16 file with an odd number of bytes");
      owned_ = Utf16ToUtf8(Utf16FromLe(b.data() + 2, b.size() - 2));
      text_ = owned_;
    } else if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") {
      rf_.encoding_ = RegistryFile::Encoding::Utf8Bom;
      text_ = b.substr(3);
    } else if (TrimBlanksRight(b.substr(0, b.find('\n'))) == kHeader4) {
      rf_.encoding_ = RegistryFile::Encoding::Ansi;
      owned_ = cp1252::ToUtf8(b);
      text_ = owned_;
    } else {
      rf_.encoding_ = RegistryFile::Encoding::Utf8;
      text_ = b;
    }
    // Text converted from UTF-16 is well-formed (a lone surrogate is kept as it came).
    if (rf_.encoding_ == RegistryFile::Encoding::Utf8 || rf_.encoding_ == RegistryFile::Encoding::Utf8Bom) {
      const std::size_t bad = FindInvalidUtf8(text_);
      if (bad != std::string_view::npos) {
        const std::string_view before = text_.substr(0, bad);
        FailAt(1 + static_cast<int>(std::count(before.begin(), before.end(), '\n')), "the file is not valid UTF-8");
      }
    }
  }

  // The next physical line with its own line end; false at the end of the text.
  bool NextLine(std::string_view& line) {
    if (next_ >= text_.size()) return false;
    const std::size_t nl = text_.find('\n', next_);
    const std::size_t end = nl == std::string_view::npos ? text_.size() : nl + 1;
    line = text_.substr(next_, end - next_);
    next_ = end;
    ++lineNo_;
    return true;
  }

  // The first line names the format; blank lines before it are not allowed by the editor either.
  void ReadHeader() {
    std::string_view first;
    startLine_ = 1;
    if (!NextLine(first)) FailAt(1, "empty file (expected \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\")");
    rf_.eol_ = (first.size() >= 2 && first[first.size() - 2] == '\r') ? "\r\n" : "\n";
    const std::string_view h = TrimBlanksRight(Content(first));
    if (h == kHeader5)
      rf_.version5_ = true;
    else if (h == kHeader4)
      rf_.version5_ = false;
    else
      Fail("not a registry export (expected \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\")");
    rf_.entries_.push_back({std::string(first)});
  }

  void ReadKeyLine(std::string_view raw, std::string_view c) {
    if (c.back() != ']') Fail("key line without closing ']'");
    const std::string_view path = c.substr(1, c.size() - 2);
    if (!path.empty() && path.front() == '-') Fail("key deletion is not allowed in a workstation registry");
    const std::string ansiPath = cp1252::FromUtf8(path);
    const std::string folded = FoldKeyPath(ansiPath);
    // The root's name ends at the first '\' (HKEY_LOCAL_MACHINEX is no root).
    const std::string_view root = std::string_view(folded).substr(0, folded.find('\\'));
    if (root != "HKEY_LOCAL_MACHINE" && root != "HKEY_CLASSES_ROOT")
      Fail("key outside HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT: " + std::string(path));
    if (folded.find("\\\\") != std::string::npos) Fail("key path with an empty name");
    if (std::count(folded.begin(), folded.end(), '\\') > kMaxKeyDepth)
      Fail("key nested deeper than " + std::to_string(kMaxKeyDepth) + " levels");
    rf_.entries_.push_back({std::string(raw)});
    current_ = &rf_.keys_.Ensure(ansiPath);
    if (current_->headerEntry < 0) current_->headerEntry = static_cast<int>(rf_.entries_.size()) - 1;
  }

  // Value line: name, '=', data; hex data may continue over lines ending in a backslash.
  void ReadValueLine(std::string_view firstRaw, std::string_view c) {
    std::string raw(firstRaw);
    RegistryValue v;
    std::size_t pos = 0;
    if (c[0] == '@') {
      pos = 1;
    } else if (c[0] == '"') {
      std::string name;
      if (!ParseQuoted(c, pos, name)) Fail("unterminated string");
      v.name = cp1252::FromUtf8(name);
    } else {
      Fail("expected a key line, a value line or a comment");
    }
    while (pos < c.size() && (c[pos] == ' ' || c[pos] == '\t')) ++pos;
    if (pos >= c.size() || c[pos] != '=') Fail("expected '=' after the value name");
    ++pos;
    while (pos < c.size() && (c[pos] == ' ' || c[pos] == '\t')) ++pos;
    const std::string_view data = c.substr(pos);
    if (data.empty()) Fail("value without data");
    if (data.front() == '"')
      ReadText(data, v);
    else if (data.rfind("dword:", 0) == 0)
      ReadDword(data, v);
    else if (data.rfind("hex", 0) == 0)
      ReadHex(data, raw, v);
    else if (data == "-")
      Fail("value deletion is not allowed in a workstation registry");
    else
      Fail("bad value data (expected \"text\", dword:, hex: or hex(N):)");

    rf_.entries_.push_back({std::move(raw)});
    // A value listed twice in one key: the later line wins, as on import.
    current_->PutValue(std::move(v), static_cast<int>(rf_.entries_.size()) - 1);
  }

  void ReadText(std::string_view data, RegistryValue& v) {
    std::size_t p = 0;
    std::string s;
    if (!ParseQuoted(data, p, s)) Fail("unterminated string");
    if (!TrimBlanksLeft(data.substr(p)).empty()) Fail("unexpected text after the closing quote");
    v.type = REG_SZ;
    std::u16string u;
    if (rf_.encoding_ == RegistryFile::Encoding::Ansi)
      u = cp1252::ToUtf16(cp1252::FromUtf8(s));
    else
      Utf8ToUtf16(s, u, true);  // checked above; a lone surrogate from a UTF-16 file stays
    v.data = Utf16LeBytes(u, true);
  }

  void ReadDword(std::string_view data, RegistryValue& v) {
    const std::string_view hex = TrimBlanksLeft(data.substr(6));
    if (hex.empty() || hex.size() > 8) Fail("bad dword (expected 1 to 8 hexadecimal digits)");
    std::uint32_t n = 0;
    for (char h : hex) {
      int d = HexDigit(h);
      if (d < 0) Fail("bad dword (expected 1 to 8 hexadecimal digits)");
      n = (n << 4) | static_cast<std::uint32_t>(d);
    }
    v.type = REG_DWORD;
    v.data.resize(4);
    StoreLe32(v.data.data(), n);
  }

  // "hex:" or "hex(N):" and a list of bytes, continued over the lines that a backslash ends.
  void ReadHex(std::string_view data, std::string& raw, RegistryValue& v) {
    std::size_t p = 3;
    DWORD type = REG_BINARY;
    if (p < data.size() && data[p] == '(') {
      std::size_t close = data.find(')', p);
      if (close == std::string_view::npos || close == p + 1 || close - p - 1 > 8)
        Fail("bad hex type (expected hex(N) with N in hexadecimal)");
      type = 0;
      for (std::size_t k = p + 1; k < close; ++k) {
        int d = HexDigit(data[k]);
        if (d < 0) Fail("bad hex type (expected hex(N) with N in hexadecimal)");
        type = (type << 4) | static_cast<DWORD>(d);
      }
      p = close + 1;
    }
    if (p >= data.size() || data[p] != ':') Fail("expected ':' after hex");
    // Each continuation line is appended once; only the end of the list is trimmed.
    std::string list(data.substr(p + 1));
    for (;;) {
      const std::size_t end = TrimBlanksRight(list).size();
      if (end == 0 || list[end - 1] != '\\') break;
      list.resize(end - 1);
      std::string_view next;
      if (!NextLine(next)) Fail("continuation line missing at the end of the file");
      raw += next;
      list += TrimBlanks(Content(next));
    }
    std::vector<std::uint8_t> bytes;
    std::string_view rest = TrimBlanks(list);
    while (!rest.empty()) {
      std::size_t comma = rest.find(',');
      std::string_view item = TrimBlanks(rest.substr(0, comma));
      if (item.empty() || item.size() > 2 || HexDigit(item[0]) < 0 || (item.size() == 2 && HexDigit(item[1]) < 0))
        Fail("bad hex byte '" + std::string(item) + "'");
      int b = HexDigit(item[0]);
      if (item.size() == 2) b = b * 16 + HexDigit(item[1]);
      bytes.push_back(static_cast<std::uint8_t>(b));
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
      if (TrimBlanksLeft(rest).empty()) Fail("bad hex list (trailing comma)");
    }
    v.type = type;
    if (IsRegistryStringType(type) && !rf_.version5_) {
      // REGEDIT4 keeps string data as ANSI bytes; Windows stores them as UTF-16.
      const std::string ansi(bytes.begin(), bytes.end());
      v.data = Utf16LeBytes(cp1252::ToUtf16(ansi), false);
    } else {
      v.data = std::move(bytes);
    }
  }

  std::string_view bytes_;
  const std::string& file_;
  std::string owned_;      // the text, when it had to be converted
  std::string_view text_;  // the file's text in UTF-8
  std::size_t next_ = 0;   // where the next line starts
  int lineNo_ = 0;         // the line last read
  int startLine_ = 0;      // the line the current key, value or comment starts on
  RegistryFile rf_;
  RegistryKeys::Key* current_ = nullptr;
};

RegistryFile RegistryFile::Parse(std::string_view bytes, const std::string& displayName) {
  return RegistryExportParser(bytes, displayName).Run();
}

RegistryFile RegistryFile::Load(const std::string& hostPath, const std::string& displayName) {
  auto bytes = io::ReadWholeFile(hostPath);
  if (!bytes) throw WorkstationError(displayName + ": cannot be read");
  return Parse(*bytes, displayName);
}

}  // namespace rudoz::platform
