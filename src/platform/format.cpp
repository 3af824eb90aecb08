/*
 * Expands format texts in one pass. Run copies literal text, turns "%%" into "%" and hands every
 * other placeholder to Placeholder, which parses index, left flag, width and precision and lets
 * Convert render the next argument. One cursor, index_, is shared by "*" values, explicit indexes
 * and conversions, so after "%2:s" the following placeholders read from argument 3 on. Floats
 * become a Decimal of up to 18 significant digits, which RoundTo trims and Scientific, General or
 * Fixed lay out.
 */
#include "platform/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rudoz::platform {
namespace {

constexpr int kMaxNumber = 100000;   // widths and precisions beyond this are malformed
constexpr int kFloatPrecision = 18;  // significant digits the platform's floats carry

[[noreturn]] void Invalid(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}
[[noreturn]] void Missing(std::string_view format) {
  throw EConvertError("No argument for format '" + std::string(format) + "'");
}

// A decimal form of a float: value = 0.d1d2d3... x 10^exponent, digits without trailing zeros
// ("" for zero).
struct Decimal {
  bool negative = false;
  int exponent = 0;
  std::string digits;
};

// Example: 1234.5 prints as "1.23450000000000000e+03", giving digits "12345" and exponent 3 + 1 =
// 4, that is 0.12345 x 10^4. Zero keeps empty digits but records its sign, so -0.0 has negative
// set.
Decimal ToDecimal(double v) {
  Decimal d;
  d.negative = std::signbit(v);
  if (v == 0) return d;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", kFloatPrecision - 1, std::fabs(v));
  // "d.ddddde[+-]xx"
  const char* p = buf;
  d.digits += *p++;
  if (*p == '.') ++p;
  while (*p >= '0' && *p <= '9') d.digits += *p++;
  if (*p == 'e') d.exponent = std::atoi(p + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the next one.
void RoundTo(Decimal& d, int keep) {
  // A negative keep means every digit lies below the last place wanted, so the value rounds to
  // zero.
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  if (static_cast<std::size_t>(keep) >= d.digits.size()) return;
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  // Carry example: digits "995" with keep 2 round up, both 9s become 0, the carry runs off the
  // front, "1" is inserted and the exponent grows by one.
  if (up) {
    int i = keep - 1;
    for (; i >= 0; --i) {
      if (d.digits[static_cast<std::size_t>(i)] == '9') {
        d.digits[static_cast<std::size_t>(i)] = '0';
      } else {
        ++d.digits[static_cast<std::size_t>(i)];
        break;
      }
    }
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Positions outside the stored digits read as '0', which restores the trimmed trailing zeros.
char DigitAt(const Decimal& d, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < d.digits.size() ? d.digits[static_cast<std::size_t>(i)] : '0';
}

std::string ExponentText(int e, int minDigits, bool plusSign) {
  std::string digits = std::to_string(std::abs(e));
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
  return std::string("E") + (e < 0 ? "-" : (plusSign ? "+" : "")) + digits;
}

// "d.dddE+ddd" with `precision` significant digits, trailing zeros kept.
std::string Scientific(Decimal d, int precision) {
  // At precision 15, 1234.5 gives "1.23450000000000E+003"; zero prints zeros with "E+000" and no
  // minus sign.
  RoundTo(d, precision);
  const bool zero = d.digits.empty();
  std::string out;
  if (d.negative && !zero) out += '-';
  out += DigitAt(d, 0);
  if (precision > 1) {
    out += '.';
    for (int i = 1; i < precision; ++i) out += DigitAt(d, i);
  }
  return out + ExponentText(zero ? 0 : d.exponent - 1, 3, true);
}

// The shortest text: fixed notation when the integer digits fit the precision and the value
// has fewer than four zeros after the point, otherwise "d.dddE+ddd" without trailing zeros.
std::string General(Decimal d, int precision) {
  // At precision 15: 1234.5 (exponent 4) gives "1234.5", 0.00012 (exponent -3) gives "0.00012",
  // 0.000012 (exponent -4) gives "1.2E-005", and 1e20 gives "1E020".
  RoundTo(d, precision);
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent <= precision && d.exponent >= -3) {
    if (d.exponent <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-d.exponent), '0');
      out += d.digits;
    } else {
      for (int i = 0; i < d.exponent; ++i) out += DigitAt(d, i);
      if (n > d.exponent) out += "." + d.digits.substr(static_cast<std::size_t>(d.exponent));
    }
    return out;
  }
  out += d.digits[0];
  if (n > 1) out += "." + d.digits.substr(1);
  return out + ExponentText(d.exponent - 1, 3, false);
}

// Fixed notation with `decimals` digits after the point, thousands grouped when asked. Values
// with more integer digits than the platform carries fall back to the general form.
std::string Fixed(Decimal d, int decimals, bool thousands, bool& negative) {
  negative = false;
  // General writes its own minus sign, so negative stays false here.
  if (d.exponent > kFloatPrecision) return General(d, kFloatPrecision);
  // Keeping exponent + decimals digits rounds at the last decimal place: 1234.5 with 2 decimals
  // keeps 6 digits and prints "1234.50".
  RoundTo(d, d.exponent + decimals);
  // Set after rounding, so -0.001 with 2 decimals keeps no digits and prints "0.00" without a
  // sign.
  negative = d.negative && !d.digits.empty();
  std::string integer;
  for (int i = 0; i < d.exponent; ++i) integer += DigitAt(d, i);
  if (integer.empty()) integer = "0";
  if (thousands) {
    std::string grouped;
    for (std::size_t i = 0; i < integer.size(); ++i) {
      // A comma precedes each digit followed by a multiple of three digits: "1234567" becomes
      // "1,234,567".
      if (i > 0 && (integer.size() - i) % 3 == 0) grouped += ',';
      grouped += integer[i];
    }
    integer = grouped;
  }
  std::string out = integer;
  if (decimals > 0) {
    out += '.';
    for (int i = 0; i < decimals; ++i) out += DigitAt(d, d.exponent + i);
  }
  return out;
}

std::string Hex(std::uint64_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  return out;
}

void ZeroPad(std::string& digits, int precision) {
  if (precision > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
}

class Formatter {
 public:
  Formatter(std::string_view format, FormatArgs args) : format_(format), args_(args) {}

  // A "%" at the very end reaches Placeholder, finds no type letter and raises EConvertError.
  std::string Run() {
    std::string out;
    std::size_t i = 0;
    while (i < format_.size()) {
      const std::size_t pct = format_.find('%', i);
      if (pct == std::string_view::npos) {
        out.append(format_.substr(i));
        break;
      }
      out.append(format_.substr(i, pct - i));
      i = pct + 1;
      if (i < format_.size() && format_[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      Placeholder(i, out);
    }
    return out;
  }

 private:
  // A number or "*" at i; -1 when neither is there.
  int Number(std::size_t& i) {
    // The "*" value must be an Integer-kind argument; an Int64 argument is refused.
    if (i < format_.size() && format_[i] == '*') {
      ++i;
      const FormatArg& a = Next();
      if (a.kind() != FormatArg::Kind::Integer) Invalid(format_);
      const std::int64_t v = a.integer();
      if (v > kMaxNumber) Invalid(format_);
      return v < 0 ? -2 : static_cast<int>(v);  // -2: given, but negative
    }
    if (i >= format_.size() || format_[i] < '0' || format_[i] > '9') return -1;
    int v = 0;
    while (i < format_.size() && format_[i] >= '0' && format_[i] <= '9') {
      v = v * 10 + (format_[i] - '0');
      if (v > kMaxNumber) Invalid(format_);
      ++i;
    }
    return v;
  }

  // Each conversion and each "*" consumes the argument under the shared cursor and advances it.
  const FormatArg& Next() {
    if (index_ < 0 || static_cast<std::size_t>(index_) >= args_.size()) Missing(format_);
    return args_[static_cast<std::size_t>(index_++)];
  }

  // An optional first number is the index when ":" follows ("%1:s"), otherwise the width. Only
  // when no width has been read yet may "-" and a width follow, so "%-10s" is left-aligned in 10
  // columns.
  void Placeholder(std::size_t& i, std::string& out) {
    int n = Number(i);
    if (i < format_.size() && format_[i] == ':') {
      ++i;
      if (n == -2) Missing(format_);
      // "%:s" with no number moves the cursor back to the first argument.
      index_ = n < 0 ? 0 : n;
      n = -1;
    }
    bool left = false;
    if (n == -1 && i < format_.size() && format_[i] == '-') {
      left = true;
      ++i;
    }
    if (n == -1) n = Number(i);
    const int width = n < 0 ? 0 : n;
    int precision = -1;
    if (i < format_.size() && format_[i] == '.') {
      ++i;
      precision = Number(i);
      if (precision < 0) precision = -1;
    }
    if (i >= format_.size()) Invalid(format_);
    const char type = static_cast<char>(format_[i] >= 'a' && format_[i] <= 'z' ? format_[i] - 32 : format_[i]);
    ++i;
    std::string text = Convert(type, precision);
    // Padding is spaces on the right for "-", on the left otherwise; longer text is never cut.
    if (static_cast<int>(text.size()) < width) {
      const std::size_t pad = static_cast<std::size_t>(width) - text.size();
      if (left)
        text.append(pad, ' ');
      else
        text.insert(0, pad, ' ');
    }
    out += text;
  }

  std::string Convert(char type, int precision) {
    using K = FormatArg::Kind;
    switch (type) {
      case 'D':
      case 'U':
      case 'X': {
        const FormatArg& a = Next();
        if (a.kind() != K::Integer && a.kind() != K::Int64) Invalid(format_);
        const std::int64_t v = a.integer();
        std::string digits;
        bool negative = false;
        // The magnitude goes through unsigned arithmetic so the most negative 64-bit value
        // converts too; the sign precedes zero padding, so -42 with precision 5 gives "-00042".
        if (type == 'D') {
          negative = v < 0;
          digits = std::to_string(negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
        } else {
          // Integer kind is cut to 32 bits, so -1 prints "4294967295" or "FFFFFFFF"; Int64 keeps
          // all 64 bits.
          const std::uint64_t u =
              a.kind() == K::Integer ? static_cast<std::uint32_t>(v) : static_cast<std::uint64_t>(v);
          digits = type == 'U' ? std::to_string(u) : Hex(u);
        }
        ZeroPad(digits, precision);
        return negative ? "-" + digits : digits;
      }
      case 'P': {
        const FormatArg& a = Next();
        if (a.kind() != K::Pointer) Invalid(format_);
        std::string digits = Hex(static_cast<std::uint64_t>(a.integer()));
        // Two hex digits per pointer byte, 16 on a 64-bit build; any precision is ignored.
        ZeroPad(digits, 2 * static_cast<int>(sizeof(void*)));
        return digits;
      }
      case 'S': {
        const FormatArg& a = Next();
        if (a.kind() != K::String) Invalid(format_);
        if (precision >= 0 && static_cast<std::size_t>(precision) < a.text().size())
          return a.text().substr(0, static_cast<std::size_t>(precision));
        return a.text();
      }
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M': {
        const FormatArg& a = Next();
        if (a.kind() != K::Extended) Invalid(format_);
        return Float(type, a.extended(), precision);
      }
      default:
        Invalid(format_);
    }
  }

  static std::string Float(char type, double v, int precision) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    const Decimal d = ToDecimal(v);
    if (type == 'E' || type == 'G') {
      // For "e" and "g" precision counts significant digits: missing or above 15 gives 15, and 0
      // gives 1.
      const int p = precision < 0 || precision > 15 ? 15 : (precision == 0 ? 1 : precision);
      return type == 'E' ? Scientific(d, p) : General(d, p);
    }
    // For "f", "n" and "m" it counts decimal places, 2 by default and at most 18; "n" and "m"
    // group thousands.
    const int decimals = precision < 0 ? 2 : (precision > kFloatPrecision ? kFloatPrecision : precision);
    bool negative = false;
    std::string body = Fixed(d, decimals, type != 'F', negative);
    // For example, -1234.5 gives "($1,234.50)".
    if (type == 'M') return negative ? "($" + body + ")" : "$" + body;
    return negative ? "-" + body : body;
  }

  std::string_view format_;
  FormatArgs args_;
  int index_ = 0;
};

}  // namespace

std::string Format(std::string_view format, FormatArgs args) { return Formatter(format, args).Run(); }

}  // namespace rudoz::platform
