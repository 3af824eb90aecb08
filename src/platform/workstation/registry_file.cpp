#include "platform/workstation/registry_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/host_file.h"

namespace rudoz::platform {
namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  throw WorkstationError(file + ", line " + std::to_string(line) + ": " + what);
}

// UTF-8 -> UTF-16; false on a malformed sequence.
bool Utf8ToUtf16(std::string_view s, std::u16string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    std::size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else return false;
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return true;
}

// UTF-16 -> UTF-8; a lone surrogate is kept as its three-byte form so that nothing is lost.
std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    cp1252::AppendUtf8(out, cp);
  }
  return out;
}

std::vector<std::uint8_t> Utf16Bytes(std::u16string_view s, bool terminate) {
  std::vector<std::uint8_t> out;
  out.reserve((s.size() + 1) * 2);
  for (char16_t c : s) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (terminate) {
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

std::u16string Utf16FromBytes(const std::vector<std::uint8_t>& b) {
  std::u16string s;
  s.reserve(b.size() / 2);
  for (std::size_t i = 0; i + 1 < b.size(); i += 2)
    s += static_cast<char16_t>(b[i] | (b[i + 1] << 8));
  return s;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}
std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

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

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::vector<std::uint8_t> AnsiData(const RegistryValue& value) {
  if (!IsStringType(value.type)) return value.data;
  const std::string ansi = cp1252::FromUtf16(Utf16FromBytes(value.data));
  return {ansi.begin(), ansi.end()};
}

std::string StoredText(const RegistryValue& value) {
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return {};
  std::u16string text = Utf16FromBytes(value.data);
  if (auto nul = text.find(char16_t(0)); nul != std::u16string::npos) text.resize(nul);
  return cp1252::FromUtf16(text);
}

std::string FoldKeyPath(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  std::string folded = FoldCase(path);
  auto replaceRoot = [&](std::string_view shortName, std::string_view longName) {
    if (folded.size() >= shortName.size() && folded.compare(0, shortName.size(), shortName) == 0 &&
        (folded.size() == shortName.size() || folded[shortName.size()] == '\\'))
      folded = std::string(longName) + folded.substr(shortName.size());
  };
  replaceRoot("HKLM", "HKEY_LOCAL_MACHINE");
  replaceRoot("HKCR", "HKEY_CLASSES_ROOT");
  return folded;
}

RegistryFile RegistryFile::Load(const std::string& hostPath, const std::string& displayName) {
  auto bytes = ReadHostFile(hostPath);
  if (!bytes) throw WorkstationError(displayName + ": cannot be read");
  return Parse(*bytes, displayName);
}

RegistryFile RegistryFile::Parse(std::string_view bytes, const std::string& file) {
  RegistryFile rf;
  std::string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    rf.encoding_ = Encoding::Utf16Le;
    if (bytes.size() % 2 != 0) Fail(file, 1, "UTF-16 file with an odd number of bytes");
    std::u16string u;
    u.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      u += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
    text = Utf16ToUtf8(u);
  } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    rf.encoding_ = Encoding::Utf8Bom;
    text = std::string(bytes.substr(3));
  } else {
    std::size_t nl = bytes.find('\n');
    std::string_view first = TrimRight(bytes.substr(0, nl));
    if (first == kHeader4) {
      rf.encoding_ = Encoding::Ansi;
      text = cp1252::ToUtf8(bytes);
    } else {
      rf.encoding_ = Encoding::Utf8;
      text = std::string(bytes);
    }
  }
  if (rf.encoding_ != Encoding::Ansi) {
    std::u16string check;
    if (!Utf8ToUtf16(text, check)) Fail(file, 1, "the file is not valid UTF-8");
  }

  // Split into physical lines, each keeping its own line ending.
  std::vector<std::string> lines;
  {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t nl = text.find('\n', start);
      std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
      lines.emplace_back(text.substr(start, end - start));
      start = end;
    }
  }
  if (!lines.empty()) {
    const std::string& l0 = lines[0];
    rf.eol_ = (l0.size() >= 2 && l0[l0.size() - 2] == '\r') ? "\r\n" : "\n";
  }
  auto content = [](const std::string& l) {
    std::string_view v(l);
    if (!v.empty() && v.back() == '\n') v.remove_suffix(1);
    if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
    return v;
  };

  std::size_t i = 0;
  // The header is the first line; blank lines before it are not allowed by the editor either.
  if (lines.empty()) Fail(file, 1, "empty file (expected \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\")");
  {
    std::string_view h = TrimRight(content(lines[0]));
    if (h == kHeader5) rf.version5_ = true;
    else if (h == kHeader4) rf.version5_ = false;
    else Fail(file, 1, "not a registry export (expected \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\")");
    rf.entries_.push_back({lines[0]});
    i = 1;
  }

  Key* current = nullptr;
  while (i < lines.size()) {
    const int lineNo = static_cast<int>(i) + 1;
    std::string raw = lines[i];
    std::string_view c = TrimLeft(TrimRight(content(lines[i])));
    ++i;
    if (c.empty() || c.front() == ';') {
      rf.entries_.push_back({raw});
      continue;
    }
    if (c.front() == '[') {
      if (c.back() != ']') Fail(file, lineNo, "key line without closing ']'");
      std::string_view path = c.substr(1, c.size() - 2);
      if (!path.empty() && path.front() == '-') Fail(file, lineNo, "key deletion is not allowed in a workstation registry");
      std::string ansiPath = cp1252::FromUtf8(path);
      std::string folded = FoldKeyPath(ansiPath);
      if (folded.rfind("HKEY_LOCAL_MACHINE", 0) != 0 && folded.rfind("HKEY_CLASSES_ROOT", 0) != 0)
        Fail(file, lineNo, "key outside HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT: " + std::string(path));
      if (folded.find("\\\\") != std::string::npos) Fail(file, lineNo, "key path with an empty name");
      rf.entries_.push_back({raw});
      current = &rf.EnsureKey(ansiPath);
      if (current->headerEntry < 0) current->headerEntry = static_cast<int>(rf.entries_.size()) - 1;
      continue;
    }
    if (!current) Fail(file, lineNo, "value line before the first key line");

    // Value line: name, '=', data; hex data may continue over lines ending in a backslash.
    RegistryValue v;
    std::size_t pos = 0;
    std::string logical(c);
    if (logical[0] == '@') {
      pos = 1;
    } else if (logical[0] == '"') {
      std::string name;
      if (!ParseQuoted(logical, pos, name)) Fail(file, lineNo, "unterminated string");
      v.name = cp1252::FromUtf8(name);
    } else {
      Fail(file, lineNo, "expected a key line, a value line or a comment");
    }
    while (pos < logical.size() && (logical[pos] == ' ' || logical[pos] == '\t')) ++pos;
    if (pos >= logical.size() || logical[pos] != '=') Fail(file, lineNo, "expected '=' after the value name");
    ++pos;
    while (pos < logical.size() && (logical[pos] == ' ' || logical[pos] == '\t')) ++pos;
    std::string_view data = std::string_view(logical).substr(pos);
    if (data.empty()) Fail(file, lineNo, "value without data");
    if (data.front() == '"') {
      std::size_t p = 0;
      std::string s;
      if (!ParseQuoted(data, p, s)) Fail(file, lineNo, "unterminated string");
      if (!TrimLeft(data.substr(p)).empty()) Fail(file, lineNo, "unexpected text after the closing quote");
      v.type = REG_SZ;
      std::u16string u;
      if (rf.encoding_ == Encoding::Ansi) u = cp1252::ToUtf16(cp1252::FromUtf8(s));
      else Utf8ToUtf16(s, u);
      v.data = Utf16Bytes(u, true);
    } else if (data.rfind("dword:", 0) == 0) {
      std::string_view hex = TrimLeft(data.substr(6));
      if (hex.empty() || hex.size() > 8) Fail(file, lineNo, "bad dword (expected 1 to 8 hexadecimal digits)");
      std::uint32_t n = 0;
      for (char h : hex) {
        int d = HexDigit(h);
        if (d < 0) Fail(file, lineNo, "bad dword (expected 1 to 8 hexadecimal digits)");
        n = (n << 4) | static_cast<std::uint32_t>(d);
      }
      v.type = REG_DWORD;
      v.data = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    } else if (data.rfind("hex", 0) == 0) {
      std::size_t p = 3;
      DWORD type = REG_BINARY;
      if (p < data.size() && data[p] == '(') {
        std::size_t close = data.find(')', p);
        if (close == std::string_view::npos || close == p + 1 || close - p - 1 > 8)
          Fail(file, lineNo, "bad hex type (expected hex(N) with N in hexadecimal)");
        type = 0;
        for (std::size_t k = p + 1; k < close; ++k) {
          int d = HexDigit(data[k]);
          if (d < 0) Fail(file, lineNo, "bad hex type (expected hex(N) with N in hexadecimal)");
          type = (type << 4) | static_cast<DWORD>(d);
        }
        p = close + 1;
      }
      if (p >= data.size() || data[p] != ':') Fail(file, lineNo, "expected ':' after hex");
      std::string list(data.substr(p + 1));
      // Continuation lines.
      while (!TrimRight(list).empty() && TrimRight(list).back() == '\\') {
        list = std::string(TrimRight(list));
        list.pop_back();
        if (i >= lines.size()) Fail(file, lineNo, "continuation line missing at the end of the file");
        raw += lines[i];
        list += std::string(TrimLeft(TrimRight(content(lines[i]))));
        ++i;
      }
      std::vector<std::uint8_t> hexBytes;
      std::string_view rest = TrimLeft(TrimRight(list));
      while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view item = TrimLeft(TrimRight(rest.substr(0, comma)));
        if (item.empty() || item.size() > 2 || HexDigit(item[0]) < 0 ||
            (item.size() == 2 && HexDigit(item[1]) < 0))
          Fail(file, lineNo, "bad hex byte '" + std::string(item) + "'");
        int b = HexDigit(item[0]);
        if (item.size() == 2) b = b * 16 + HexDigit(item[1]);
        hexBytes.push_back(static_cast<std::uint8_t>(b));
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
        if (TrimLeft(rest).empty()) Fail(file, lineNo, "bad hex list (trailing comma)");
      }
      v.type = type;
      if (IsStringType(type) && !rf.version5_) {
        // REGEDIT4 keeps string data as ANSI hexBytes; Windows stores them as UTF-16.
        std::string ansi(hexBytes.begin(), hexBytes.end());
        v.data = Utf16Bytes(cp1252::ToUtf16(ansi), false);
      } else {
        v.data = std::move(hexBytes);
      }
    } else if (data == "-") {
      Fail(file, lineNo, "value deletion is not allowed in a workstation registry");
    } else {
      Fail(file, lineNo, "bad value data (expected \"text\", dword:, hex: or hex(N):)");
    }

    rf.entries_.push_back({raw});
    const int entry = static_cast<int>(rf.entries_.size()) - 1;
    // A value listed twice in one key: the later line wins, as on import.
    auto it = std::find_if(current->values.begin(), current->values.end(),
                           [&](const RegistryValue& x) { return EqualsIgnoreCase(x.name, v.name); });
    if (it != current->values.end()) {
      *it = std::move(v);
      current->valueEntries[static_cast<std::size_t>(it - current->values.begin())] = entry;
    } else {
      current->values.push_back(std::move(v));
      current->valueEntries.push_back(entry);
    }
  }
  return rf;
}

RegistryFile::Key& RegistryFile::EnsureKey(std::string_view path) {
  std::string p(path);
  while (!p.empty() && p.front() == '\\') p.erase(0, 1);
  while (!p.empty() && p.back() == '\\') p.pop_back();
  std::string folded = FoldKeyPath(p);
  auto it = keys_.find(folded);
  if (it != keys_.end()) return it->second;
  Key& k = keys_[folded];
  k.path = p;
  std::size_t slash = p.rfind('\\');
  if (slash != std::string::npos) {
    Key& parent = EnsureKey(p.substr(0, slash));
    std::string child = p.substr(slash + 1);
    parent.children.emplace(FoldCase(child), child);
  }
  return keys_[folded];  // the recursive insert may have rebalanced, not moved: std::map keeps references
}

const RegistryFile::Key* RegistryFile::FindKey(std::string_view path) const {
  auto it = keys_.find(FoldKeyPath(path));
  return it == keys_.end() ? nullptr : &it->second;
}

bool RegistryFile::KeyExists(std::string_view path) const { return FindKey(path) != nullptr; }

std::vector<std::string> RegistryFile::SubKeys(std::string_view path) const {
  std::vector<std::string> out;
  if (const Key* k = FindKey(path))
    for (const auto& [folded, stored] : k->children) out.push_back(stored);
  return out;
}

const RegistryValue* RegistryFile::FindValue(std::string_view keyPath, std::string_view name) const {
  const Key* k = FindKey(keyPath);
  if (!k) return nullptr;
  for (const RegistryValue& v : k->values)
    if (EqualsIgnoreCase(v.name, name)) return &v;
  return nullptr;
}

std::vector<const RegistryValue*> RegistryFile::Values(std::string_view keyPath) const {
  std::vector<const RegistryValue*> out;
  if (const Key* k = FindKey(keyPath))
    for (const RegistryValue& v : k->values) out.push_back(&v);
  return out;
}

void RegistryFile::InsertEntry(int at, std::string text) {
  entries_.insert(entries_.begin() + at, Entry{std::move(text)});
  for (auto& [folded, key] : keys_) {
    if (key.headerEntry >= at) ++key.headerEntry;
    for (int& e : key.valueEntries)
      if (e >= at) ++e;
  }
}

std::string RegistryFile::FormatValueLine(const RegistryValue& v) const {
  std::string line = v.name.empty() ? std::string("@") : Quote(cp1252::ToUtf8(v.name));
  line += '=';
  if (v.type == REG_SZ && v.data.size() % 2 == 0) {
    std::u16string u = Utf16FromBytes(v.data);
    if (!u.empty() && u.back() == 0) u.pop_back();
    if (u.find(char16_t(0)) == std::u16string::npos) {
      std::string s = version5_ ? Utf16ToUtf8(u) : cp1252::ToUtf8(cp1252::FromUtf16(u));
      return line + Quote(s) + eol_;
    }
  }
  if (v.type == REG_DWORD && v.data.size() == 4) {
    char buf[16];
    std::uint32_t n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<std::uint32_t>(v.data[3]) << 24);
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    return line + buf + eol_;
  }
  std::vector<std::uint8_t> bytes = v.data;
  if (IsStringType(v.type) && !version5_) {
    std::string ansi = cp1252::FromUtf16(Utf16FromBytes(v.data));
    bytes.assign(ansi.begin(), ansi.end());
  }
  if (v.type == REG_BINARY) {
    line += "hex:";
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
    line += buf;
  }
  // Wrap as the registry editor does: lines of at most 80 characters, continued by a backslash.
  std::size_t col = line.size();
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", bytes[k]);
    line += hex;
    col += 2;
    if (k + 1 < bytes.size()) {
      line += ',';
      ++col;
      if (col > 76) {
        line += "\\" + eol_ + "  ";
        col = 2;
      }
    }
  }
  return line + eol_;
}

void RegistryFile::SetValue(std::string_view keyPath, std::string_view name, DWORD type,
                            std::vector<std::uint8_t> data) {
  Key& key = EnsureKey(keyPath);
  if (key.headerEntry < 0) {
    // A key that has no line of its own yet gets one at the end of the file.
    if (!entries_.empty()) {
      std::string& last = entries_.back().text;
      if (last.empty() || last.back() != '\n') last += eol_;
    }
    entries_.push_back({eol_});
    entries_.push_back({"[" + cp1252::ToUtf8(key.path) + "]" + eol_});
    key.headerEntry = static_cast<int>(entries_.size()) - 1;
  }
  auto it = std::find_if(key.values.begin(), key.values.end(),
                         [&](const RegistryValue& x) { return EqualsIgnoreCase(x.name, name); });
  if (it != key.values.end()) {
    it->type = type;
    it->data = std::move(data);
    const int entry = key.valueEntries[static_cast<std::size_t>(it - key.values.begin())];
    entries_[static_cast<std::size_t>(entry)].text = FormatValueLine(*it);
    return;
  }
  // A new value goes right after the key's last value (or its header), so comments and the
  // blank line that close the key's block stay where they are.
  int after = key.headerEntry;
  for (int e : key.valueEntries) after = std::max(after, e);
  std::string& prev = entries_[static_cast<std::size_t>(after)].text;
  if (prev.empty() || prev.back() != '\n') prev += eol_;
  RegistryValue v{std::string(name), type, std::move(data)};
  std::string text = FormatValueLine(v);
  InsertEntry(after + 1, std::move(text));
  key.values.push_back(std::move(v));
  key.valueEntries.push_back(after + 1);
}

std::string RegistryFile::Serialize() const {
  std::string text;
  for (const Entry& e : entries_) text += e.text;
  switch (encoding_) {
    case Encoding::Utf8:
      return text;
    case Encoding::Utf8Bom:
      return "\xEF\xBB\xBF" + text;
    case Encoding::Ansi:
      return cp1252::FromUtf8(text);
    case Encoding::Utf16Le: {
      std::u16string u;
      Utf8ToUtf16(text, u);
      std::string out = "\xFF\xFE";
      out.reserve(2 + u.size() * 2);
      for (char16_t ch : u) {
        out += static_cast<char>(ch & 0xFF);
        out += static_cast<char>(ch >> 8);
      }
      return out;
    }
  }
  return text;
}

bool RegistryFile::Save(const std::string& hostPath) const {
  const std::string bytes = Serialize();
  const std::string tmp = hostPath + ".tmp-" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), hostPath.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  std::string dir = hostPath.substr(0, hostPath.find_last_of('/') == std::string::npos ? 0 : hostPath.find_last_of('/'));
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace rudoz::platform
