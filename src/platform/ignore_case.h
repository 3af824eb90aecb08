#pragma once
// Comparisons of Windows-1252 texts that ignore letter case, as Windows compares names of keys,
// values, files and sections: the ASCII letters and the accented letters of the code page.
#include <cstdint>
#include <string>
#include <string_view>

namespace rudoz::platform {

// The capital form of one Windows-1252 byte (a-z, à-þ except ÷, š œ ž ÿ).
unsigned char UpperChar(unsigned char c);
// The whole text in capitals.
std::string FoldCase(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix);
bool ContainsIgnoreCase(std::string_view haystack, std::string_view needle);
// A hash of the text in capitals: texts equal but for letter case hash alike.
std::uint32_t FoldedHash(std::string_view s);

}  // namespace rudoz::platform
