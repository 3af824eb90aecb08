/*
 * Turns parameter strings into key/value maps. SplitPairs cuts the text into pairs, unquoting
 * braced values and keeping nested link braces inside the value. ParseConnectString then maps each
 * key, ignoring case, to its short form through Canonical and refuses unknown or repeated keys.
 * ParseLinks reads a link list: it finds each link's closing character with LinkEnd and hands the
 * text between to SplitPairs. AfterBracedValue lets both skip a braced value whole, so a ';' or
 * closing character inside it is not taken as structure.
 */
#include "dblib/connect_string.h"

#include <cctype>

#include "platform/ignore_case.h"

namespace rudoz::dblib {
namespace {

// A short form with up to three long forms; unused alias slots are null.
struct KeyName {
  const char* canonical;
  const char* aliases[3];
};

// The parameters the library knows, by short form with their long forms.
constexpr KeyName kKeys[] = {
    {"eng", {"enginename", "servername", nullptr}},  {"dbn", {"databasename", nullptr, nullptr}},
    {"dbf", {"databasefile", nullptr, nullptr}},     {"uid", {"userid", nullptr, nullptr}},
    {"pwd", {"password", nullptr, nullptr}},         {"links", {"commlinks", nullptr, nullptr}},
    {"cs", {"charset", nullptr, nullptr}},           {"enc", {"encryption", nullptr, nullptr}},
    {"con", {"connectionname", nullptr, nullptr}},   {"start", {"startline", nullptr, nullptr}},
    {"astart", {"autostart", nullptr, nullptr}},     {"astop", {"autostop", nullptr, nullptr}},
    {"dbs", {"databaseswitches", nullptr, nullptr}}, {"dbg", {"debug", nullptr, nullptr}},
    {"log", {"logfile", nullptr, nullptr}},          {"idle", {nullptr, nullptr, nullptr}},
    {"lto", {"livenesstimeout", nullptr, nullptr}},  {"cpool", {"connectionpool", nullptr, nullptr}},
    {"dsn", {"datasourcename", nullptr, nullptr}},   {"app", {"appinfo", nullptr, nullptr}},
    {"ini", {"inifile", nullptr, nullptr}},          {"int", {"integrated", nullptr, nullptr}},
};

// Returns the table's short form for the short form itself or any alias, compared ignoring case,
// so "UserID" gives "uid".
std::optional<std::string> Canonical(std::string_view key) {
  for (const KeyName& k : kKeys) {
    if (platform::EqualsIgnoreCase(key, k.canonical)) return std::string(k.canonical);
    for (const char* alias : k.aliases)
      if (alias && platform::EqualsIgnoreCase(key, alias)) return std::string(k.canonical);
  }
  return std::nullopt;
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// At an "=": when a braced value follows it ("= {a}}b}"), the position just after that value's
// closing brace (the end of the text when it has none); the position after the "=" otherwise.
std::size_t AfterBracedValue(std::string_view text, std::size_t eq) {
  std::size_t i = eq + 1;
  while (i < text.size() && text[i] == ' ') ++i;
  // No brace after the spaces means the value is not quoted, and scanning resumes right after the
  // "=".
  if (i >= text.size() || text[i] != '{') return eq + 1;
  for (++i; i < text.size(); ++i) {
    if (text[i] != '}') continue;
    // A doubled brace is an escaped "}" and does not close the value; for "={a}}b};x" the result
    // is 7, the position of the ";".
    if (i + 1 < text.size() && text[i + 1] == '}') {
      ++i;
      continue;
    }
    return i + 1;
  }
  return text.size();
}

// Splits "k=v;k={v};k=link{a=b;c=d}" into key/value pairs. Braces that open a value quote it
// ("}}" is a "}"); braces inside a value nest (link parameters).
bool SplitPairs(std::string_view text, std::vector<std::pair<std::string, std::string>>& out, std::string& error) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ';' || std::isspace(static_cast<unsigned char>(text[i])))) ++i;
    if (i >= text.size()) break;
    const std::size_t eq = text.find('=', i);
    const std::size_t semi = text.find(';', i);
    // A ';' before any '=' means a key without a value; the error names the trimmed text up to
    // that ';' or the end.
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      error = "missing '=' after '" +
              std::string(TrimView(text.substr(i, semi == std::string_view::npos ? semi : semi - i))) + "'";
      return false;
    }
    const std::string key(TrimView(text.substr(i, eq - i)));
    if (key.empty()) {
      error = "missing parameter name";
      return false;
    }
    i = eq + 1;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string value;
    if (i < text.size() && text[i] == '{') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '}') {
          // "}}" inside a braced value is one literal brace: "pwd={a}}b}" gives the value "a}b".
          if (i + 1 < text.size() && text[i + 1] == '}') {
            value.push_back('}');
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value.push_back(text[i++]);
      }
      if (!closed) {
        error = "missing '}' in the value of '" + key + "'";
        return false;
      }
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      // Only whitespace may follow the closing brace before the next ';' or the end.
      if (i < text.size() && text[i] != ';') {
        error = "text after the braced value of '" + key + "'";
        return false;
      }
    } else {
      // In an unbraced value, braces count nesting so that a ';' inside them does not end the
      // value; "links=tcpip{host=h;to=5}" keeps "tcpip{host=h;to=5}" whole.
      int depth = 0;
      const std::size_t start = i;
      for (; i < text.size(); ++i) {
        if (text[i] == '=' && depth > 0) {
          // A braced value inside a link's parameters is passed over whole.
          i = AfterBracedValue(text, i) - 1;
          continue;
        }
        if (text[i] == '{')
          ++depth;
        else if (text[i] == '}') {
          if (--depth < 0) {
            error = "unbalanced '}' in the value of '" + key + "'";
            return false;
          }
        } else if (text[i] == ';' && depth == 0) {
          break;
        }
      }
      if (depth != 0) {
        error = "missing '}' in the value of '" + key + "'";
        return false;
      }
      // Unbraced values are trimmed at both ends; braced ones keep their spaces.
      value = std::string(TrimView(text.substr(start, i - start)));
    }
    out.emplace_back(key, value);
  }
  return true;
}

// The position of the character that closes a link's parameters, passing over braced values
// ("host={a;b}}c}"), or npos.
std::size_t LinkEnd(std::string_view text, std::size_t i, char close) {
  while (i < text.size()) {
    if (text[i] == close) return i;
    // At an "=", a braced value is skipped whole, so in "host={a)b})" with ')' as the close only
    // the last ')' ends the link.
    i = text[i] == '=' ? AfterBracedValue(text, i) : i + 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string> ConnectParams::Get(const std::string& key) const {
  const auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

std::string ConnectParams::GetOr(const std::string& key, const std::string& def) const {
  return Get(key).value_or(def);
}

bool ParseConnectString(std::string_view text, ConnectParams& out, std::string& error) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!SplitPairs(text, pairs, error)) return false;
  for (auto& [key, value] : pairs) {
    const auto canonical = Canonical(key);
    if (!canonical) {
      error = "unknown connection parameter '" + key + "'";
      return false;
    }
    // Duplicates are checked on the short form, so "uid=a;userid=b" is refused; pairs added before
    // a failure stay in out.
    if (!out.values.emplace(*canonical, value).second) {
      error = "duplicate connection parameter";
      return false;
    }
  }
  return true;
}

bool ParseLinks(std::string_view text, std::vector<Link>& out, std::string& error) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ',' || std::isspace(static_cast<unsigned char>(text[i])))) ++i;
    if (i >= text.size()) break;
    std::size_t j = i;
    while (j < text.size() && text[j] != ',' && text[j] != '{' && text[j] != '(') ++j;
    Link link;
    // The name runs to the first ',', '{' or '(' and is trimmed and lowered, so "TCPIP (host=h)"
    // gives "tcpip".
    link.name = Lower(TrimView(text.substr(i, j - i)));
    if (link.name.empty()) {
      error = "missing link name";
      return false;
    }
    if (j < text.size() && (text[j] == '{' || text[j] == '(')) {
      // Either braces or parentheses may hold the parameters; each must be closed by its own
      // partner.
      const char close = text[j] == '{' ? '}' : ')';
      const std::size_t end = LinkEnd(text, j + 1, close);
      if (end == std::string_view::npos) {
        error = "missing '" + std::string(1, close) + "' after link " + link.name;
        return false;
      }
      std::vector<std::pair<std::string, std::string>> pairs;
      if (!SplitPairs(text.substr(j + 1, end - j - 1), pairs, error)) return false;
      // Link parameter keys are lowered but not mapped to short forms; a key repeated in any
      // letter case is refused.
      for (auto& [k, v] : pairs)
        if (!link.params.emplace(Lower(k), v).second) {
          error = "duplicate connection parameter";
          return false;
        }
      j = end + 1;
    }
    out.push_back(std::move(link));
    i = j;
  }
  return true;
}

}  // namespace rudoz::dblib
