#pragma once
// Connection and server-start parameter strings: "key=value;key={value};..." with keys that ignore
// letter case and have long and short forms, values in braces (a "}" inside written "}}"), a key
// given twice or an unknown key refused. Link lists ("shmem,tcpip{host=h;to=5}") are read into
// links with their own parameters.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rudoz::dblib {

struct ConnectParams {
  // Canonical (short, lower-case) key -> value as given.
  std::map<std::string, std::string> values;
  std::optional<std::string> Get(const std::string& key) const;
  std::string GetOr(const std::string& key, const std::string& def = {}) const;
};

// Parses a parameter string; on failure the reason ("duplicate connection parameter") for the
// message of SQLCODE -95.
bool ParseConnectString(std::string_view text, ConnectParams& out, std::string& error);

struct Link {
  std::string name;                           // lower case: "tcpip", "shmem"
  std::map<std::string, std::string> params;  // lower-case keys
};

// Parses a link list; false with the reason on a syntax error.
bool ParseLinks(std::string_view text, std::vector<Link>& out, std::string& error);

}  // namespace rudoz::dblib
