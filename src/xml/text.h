#pragma once
// Decoding and escaping of texts.
#include <string>
#include <string_view>

namespace rudoz::xml {

// Decodes character references and the five entities: first every character reference (each
// names a Unicode code point and becomes its Windows-1252 byte, or nothing), then &apos; &quot;
// &gt; &lt; and &amp;. Raises EMyXMLConvertError for a character reference without ';'.
std::string UnescapeXMLText(std::string_view text);
// Escaping for plain output (non-ASCII bytes and control characters as references to their
// code points), for canonical text and for canonical attribute values.
std::string EscapeXMLText(std::string_view text);
std::string EscapeCanonicalText(std::string_view text);
std::string EscapeCanonicalAttr(std::string_view text);
// Every run of CR and LF characters becomes one LF.
std::string NormalizeLineEnds(std::string_view text);

}  // namespace rudoz::xml
