// The client library's connection-string and link-list parsers on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dblib/connect_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  rudoz::dblib::ConnectParams params;
  std::string error;
  // The "links" value is parsed only when the whole connection string parses. The raw text is then
  // parsed as a link list as well, and `error` is shared by all the calls.
  if (rudoz::dblib::ParseConnectString(text, params, error)) {
    std::vector<rudoz::dblib::Link> links;
    rudoz::dblib::ParseLinks(params.GetOr("links"), links, error);
  }
  std::vector<rudoz::dblib::Link> links;
  rudoz::dblib::ParseLinks(text, links, error);
  return 0;
}
