#pragma once
// The platform's text formatting: format texts with placeholders "%" [index ":"] ["-"] [width]
// ["." precision] type, where index, width and precision are decimal numbers or "*" (taken from
// the next argument, which must be an integer), and type is one of d u x e f g n m p s (either
// letter case); "%%" is a percent sign. Arguments are a list of typed values; a placeholder
// whose argument is missing or of the wrong kind, or a malformed placeholder, raises
// EConvertError. Numbers use the platform's U.S. English settings: "." decimal separator, ","
// thousands separator, "$" currency before the amount, negative amounts in parentheses.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace rudoz::platform {

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One format argument. Signed integers up to 32 bits are "Integer" (%u and %x read them as
// unsigned 32-bit numbers), wider or unsigned 32-bit and wider ones "Int64"; floating-point
// values are "Extended"; texts and single characters are "String"; pointers "Pointer".
class FormatArg {
 public:
  enum class Kind { Integer, Int64, Extended, String, Pointer };

  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
      FormatArg(T v) {  // NOLINT(google-explicit-constructor): arguments are written as lists
    if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
      kind_ = Kind::Integer;
      int_ = static_cast<std::int64_t>(v);
    } else if constexpr (!std::is_signed_v<T> && sizeof(T) < 4) {
      kind_ = Kind::Integer;
      int_ = static_cast<std::int64_t>(v);
    } else {
      kind_ = Kind::Int64;
      int_ = static_cast<std::int64_t>(v);
    }
  }
  FormatArg(double v) : kind_(Kind::Extended), float_(v) {}             // NOLINT(google-explicit-constructor)
  FormatArg(std::string_view v) : kind_(Kind::String), text_(v) {}      // NOLINT(google-explicit-constructor)
  FormatArg(const std::string& v) : kind_(Kind::String), text_(v) {}    // NOLINT(google-explicit-constructor)
  FormatArg(const char* v) : kind_(Kind::String), text_(v ? v : "") {}  // NOLINT(google-explicit-constructor)
  FormatArg(char c) : kind_(Kind::String), text_(1, c) {}               // NOLINT(google-explicit-constructor)
  FormatArg(const void* p)                                              // NOLINT(google-explicit-constructor)
      : kind_(Kind::Pointer), int_(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p))) {}
  FormatArg(bool) = delete;  // booleans have no placeholder; say which text is meant
  FormatArg(std::nullptr_t) = delete;

  Kind kind() const { return kind_; }
  std::int64_t integer() const { return int_; }
  double extended() const { return float_; }
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  std::int64_t int_ = 0;
  double float_ = 0;
  std::string text_;
};

using FormatArgs = std::span<const FormatArg>;

// Formats; raises EConvertError ("Format '<format>' invalid or incompatible with argument",
// "No argument for format '<format>'"). Widths and precisions above 100000 are invalid.
std::string Format(std::string_view format, FormatArgs args);
inline std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  return Format(format, FormatArgs(args.begin(), args.size()));
}

}  // namespace rudoz::platform
