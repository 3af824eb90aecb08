// The input is a format text, a NUL byte, then an argument list: each argument a kind byte
// (integer, 64-bit integer, float, text, pointer) and its bytes. The platform's Format either
// gives a text or raises its conversion error, never anything else; SafeFormat never raises and
// gives the text itself whenever Format raises.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "messages/safe_format.h"

using namespace rudoz;
using platform::FormatArg;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

template <class T>
T Take(const std::uint8_t*& p, const std::uint8_t* end) {
  T v{};
  const std::size_t n = std::min<std::size_t>(sizeof(T), static_cast<std::size_t>(end - p));
  std::memcpy(&v, p, n);
  p += n;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* end = data + size;
  const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::string format(reinterpret_cast<const char*>(data), nul ? static_cast<std::size_t>(nul - data) : size);
  std::vector<FormatArg> args;
  for (const std::uint8_t* p = nul ? nul + 1 : end; p < end && args.size() < 64;) {
    switch (*p++ % 5) {
      case 0:
        args.emplace_back(Take<std::int32_t>(p, end));
        break;
      case 1:
        args.emplace_back(Take<std::int64_t>(p, end));
        break;
      case 2:
        args.emplace_back(Take<double>(p, end));
        break;
      case 3: {
        const std::size_t n = std::min<std::size_t>(Take<std::uint8_t>(p, end), static_cast<std::size_t>(end - p));
        args.emplace_back(std::string(reinterpret_cast<const char*>(p), n));
        p += n;
        break;
      }
      default:
        args.emplace_back(reinterpret_cast<const void*>(Take<std::uintptr_t>(p, end)));
        break;
    }
  }
  std::string formatted;
  bool raised = false;
  try {
    formatted = platform::Format(format, args);
  } catch (const platform::EConvertError&) {
    raised = true;
  }
  const std::string safe = messages::SafeFormat(format, args);
  Check(safe == (raised ? format : formatted));
  if (!args.empty()) Check(messages::InternalErrorText(160000, args).rfind("Internal error 160000 ", 0) == 0);
  return 0;
}
