#pragma once
// Entry names are 8-bit Windows-1252 strings compared without regard to letter case: the
// ASCII letters and the accented letters of the code page (Š/š, Œ/œ, Ž/ž, Ÿ/ÿ, À..Þ/à..þ
// except × and ÷) fold to their small forms.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rudoz::storage {

namespace detail {
constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 0x20);
  t[0x8A] = 0x9A;  // Š
  t[0x8C] = 0x9C;  // Œ
  t[0x8E] = 0x9E;  // Ž
  t[0x9F] = 0xFF;  // Ÿ
  for (int c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) t[c] = static_cast<unsigned char>(c + 0x20);
  return t;
}
inline constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();
}  // namespace detail

constexpr unsigned char FoldCase(unsigned char c) { return detail::kFold[c]; }

std::string FoldName(std::string_view name);
bool SameName(std::string_view a, std::string_view b);
// Ordering of names without regard to case (byte order of the folded forms).
int CompareNames(std::string_view a, std::string_view b);

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept;
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return SameName(a, b); }
};
struct NameLess {
  bool operator()(std::string_view a, std::string_view b) const noexcept { return CompareNames(a, b) < 0; }
};

// The extension of a name without its dot ("" when there is none): the text after the last
// dot that follows the last path delimiter.
std::string_view ExtensionOf(std::string_view name);
// The name with its extension replaced by `ext` (which carries its dot).
std::string ChangeExtension(std::string_view name, std::string_view ext);
// The name of a file kept beside another: its extension changed, or added when changing it would
// give the file's own name.
std::string SiblingName(const std::string& file_name, std::string_view ext);

}  // namespace rudoz::storage
