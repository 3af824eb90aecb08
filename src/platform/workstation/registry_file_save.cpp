// Writing a registry file: value lines in the registry editor's own form, the whole file in the
// encoding it was read in, and the durable replacement of the file on disk.
#include <cstdio>

#include "platform/cp1252.h"
#include "platform/host_io.h"
#include "platform/little_endian.h"
#include "platform/utf16.h"
#include "platform/workstation/registry_file.h"

namespace rudoz::platform {
namespace {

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

std::string RegistryFile::FormatValueLine(const RegistryValue& v) const {
  std::string line = v.name.empty() ? std::string("@") : Quote(cp1252::ToUtf8(v.name));
  line += '=';
  if (v.type == REG_SZ && v.data.size() % 2 == 0) {
    std::u16string u = Utf16FromLe(v.data);
    if (!u.empty() && u.back() == 0) u.pop_back();
    if (u.find(char16_t(0)) == std::u16string::npos) {
      std::string s = version5_ ? Utf16ToUtf8(u) : cp1252::ToUtf8(cp1252::FromUtf16(u));
      return line + Quote(s) + eol_;
    }
  }
  if (v.type == REG_DWORD && v.data.size() == 4) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", LoadLe32(v.data.data()));
    return line + buf + eol_;
  }
  std::vector<std::uint8_t> bytes = v.data;
  if (IsRegistryStringType(v.type) && !version5_) {
    std::string ansi = cp1252::FromUtf16(Utf16FromLe(v.data));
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

std::string RegistryFile::Serialize() const {
  std::string text;
  std::size_t size = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) size += EntryText(i).size();
  text.reserve(size);
  for (std::size_t i = 0; i < entries_.size(); ++i) text += EntryText(i);
  switch (encoding_) {
    case Encoding::Utf8:
      return text;
    case Encoding::Utf8Bom:
      return "\xEF\xBB\xBF" + text;
    case Encoding::Ansi:
      return cp1252::FromUtf8(text);
    case Encoding::Utf16Le: {
      std::u16string u;
      Utf8ToUtf16(text, u, true);  // a lone surrogate read from the file goes back as it came
      const std::vector<std::uint8_t> bytes = Utf16LeBytes(u, false);
      std::string out = "\xFF\xFE";
      out.append(bytes.begin(), bytes.end());
      return out;
    }
  }
  return text;
}

bool RegistryFile::Save(const std::string& hostPath) const {
  int err = 0;
  return io::ReplaceFile(hostPath, Serialize(), "registry", err);
}

}  // namespace rudoz::platform
