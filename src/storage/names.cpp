/*
 * Offers case-insensitive name helpers built on FoldCase, plus extension handling. FoldName,
 * SameName, CompareNames and NameHash fold each byte the same way, so names equal under NameEqual
 * hash alike and compare as 0. ExtensionOf, ChangeExtension and SiblingName share DotPosition,
 * which finds a dot only after the last path delimiter.
 */
#include "storage/names.h"

namespace rudoz::storage {

std::string FoldName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

int CompareNames(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    int ca = FoldCase(static_cast<unsigned char>(a[i]));
    int cb = FoldCase(static_cast<unsigned char>(b[i]));
    // Folded bytes decide first; "ab" and "AB" compare equal here.
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // A folded prefix sorts first: "ab" comes before "ABC".
  return a.size() < b.size() ? -1 : 1;
}

std::size_t NameHash::operator()(std::string_view s) const noexcept {
  // FNV-1a over the folded bytes.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : s) {
    h ^= FoldCase(static_cast<unsigned char>(c));
    h *= 0x100000001b3ull;
  }
  // Folds the high bits into the low ones before the cast to size_t.
  return static_cast<std::size_t>(h ^ (h >> 29));
}

namespace {
constexpr bool IsDelimiter(char c) { return c == '\\' || c == '/' || c == ':'; }
// Scans backward; a delimiter met before any dot means no extension, so "dir.x/file" gives npos.
std::size_t DotPosition(std::string_view name) {
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == '.') return i;
    if (IsDelimiter(name[i])) break;
  }
  return std::string_view::npos;
}
}  // namespace

std::string_view ExtensionOf(std::string_view name) {
  std::size_t dot = DotPosition(name);
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

// "a.txt" with ".dat" gives "a.dat"; a name without a dot just gets ext appended.
std::string ChangeExtension(std::string_view name, std::string_view ext) {
  std::size_t dot = DotPosition(name);
  std::string out(dot == std::string_view::npos ? name : name.substr(0, dot));
  out += ext;
  return out;
}

std::string SiblingName(const std::string& file_name, std::string_view ext) {
  std::string out = ChangeExtension(file_name, ext);
  // Example: "x.bak" with ".bak" would give itself, so the result is "x.bak.bak".
  return out == file_name ? file_name + std::string(ext) : out;
}

}  // namespace rudoz::storage
