// TMyXMLReaderCustom: the reading primitives and the location of an error.
#include <cstring>

#include "xml/internal.h"
#include "xml/parser.h"

namespace rudoz::xml {

// end_ stops at the first NUL byte when the text holds one, so every read treats an embedded NUL
// as the end; for "ab\0cd" end_ is at offset 2. Empty text skips memchr and ends at its start.
TMyXMLReaderCustom::TMyXMLReaderCustom(std::string_view text) noexcept : text_(text), p_(text.data()) {
  const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
  end_ = nul != nullptr ? static_cast<const char*>(nul) : text.data() + text.size();
}

// Moves p_ to where detail::ScanFor stops and returns the characters passed over, from the old
// position up to the new one.
std::string_view TMyXMLReaderCustom::ReadUntilChar(char c) noexcept {
  const char* s = p_;
  bool amp = false;
  p_ = detail::ScanFor(p_, end_, c, amp);
  return {s, static_cast<std::size_t>(p_ - s)};
}

std::string_view TMyXMLReaderCustom::ReadUntilText(std::string_view t) noexcept {
  const char* s = p_;
  // p_ is left at the start of t, not past it, or at end_ when t is absent, so the returned view
  // holds everything skipped; at end_ the result is empty.
  const void* f = p_ < end_ ? ::memmem(p_, static_cast<std::size_t>(end_ - p_), t.data(), t.size()) : nullptr;
  p_ = f != nullptr ? static_cast<const char*>(f) : end_;
  return {s, static_cast<std::size_t>(p_ - s)};
}

void TMyXMLReaderCustom::Locate(TMyXMLParseError& error) const {
  const std::size_t pos = static_cast<std::size_t>(p_ - text_.data());
  error.Position = static_cast<std::uint32_t>(pos);
  std::uint32_t line = 1;
  std::size_t lastCR = 0;
  bool anyCR = false;
  // Only CR characters start a new line here; a lone LF does not. The column counts from the last
  // CR, e.g. CR at offset 5 and pos 9 gives column 4, and without any CR it is pos + 1.
  for (const char* c = text_.data(); c < p_;) {
    const void* f = std::memchr(c, '\r', static_cast<std::size_t>(p_ - c));
    if (f == nullptr) break;
    const char* cr = static_cast<const char*>(f);
    ++line;
    lastCR = static_cast<std::size_t>(cr - text_.data());
    anyCR = true;
    c = cr + 1;
  }
  error.Line = line;
  error.Column = static_cast<std::uint32_t>(anyCR ? pos - lastCR : pos + 1);
  // The excerpt takes up to 100 characters from 50 before pos (pos 120 gives 70 to 170); control
  // characters become spaces so it stays on one line.
  const std::size_t from = pos > 50 ? pos - 50 : 0;
  std::string ex(text_.substr(std::min(from, text_.size()), 100));
  if (!ex.empty() && ex.back() == '\0') ex.pop_back();
  for (char& c : ex)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  error.Excerpt = std::move(ex);
}

}  // namespace rudoz::xml
