#pragma once
// Conversions between the Windows ANSI code page (Windows-1252), in which every text of the
// tool is kept, and Unicode. One shared place so every boundary converts the same way.
#include <cstdint>
#include <string>
#include <string_view>

namespace rudoz::cp1252 {

// The Unicode code point of one Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same number,
// as Windows' own conversion does.
char32_t ToUnicode(unsigned char byte);

// The Windows-1252 byte for a code point, or -1 when the code page has none.
int FromUnicode(char32_t cp);

std::string ToUtf8(std::string_view ansi);
std::u16string ToUtf16(std::string_view ansi);

// Unmappable characters become '?', as the ANSI calls of Windows give them.
std::string FromUtf16(std::u16string_view text);
// Invalid UTF-8 sequences count as one unmappable character each.
std::string FromUtf8(std::string_view utf8);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace rudoz::cp1252
