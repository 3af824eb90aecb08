#pragma once
// INI files as Windows reads them: sections and keys matched without regard to case, ';'
// comments, the first occurrence of a key winning. Text is kept in Windows-1252.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rudoz::platform {

class IniFile {
 public:
  // Throws WorkstationError naming the file and the line for a line that is neither a
  // section, a key, a comment nor blank.
  static IniFile Parse(std::string_view text, const std::string& displayName);
  static IniFile Load(const std::string& hostPath, const std::string& displayName);

  bool HasKey(std::string_view section, std::string_view key) const;
  std::string Get(std::string_view section, std::string_view key, std::string_view def = {}) const;
  // The keys and values of a section, in file order.
  std::vector<std::pair<std::string, std::string>> Section(std::string_view section) const;
  // The line a key stands on (the first occurrence), 0 when the key is missing.
  int LineOf(std::string_view section, std::string_view key) const;

 private:
  struct Sec {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<int> lines;  // the line of each entry
  };
  const Sec* Find(std::string_view section) const;
  std::vector<Sec> sections_;
};

}  // namespace rudoz::platform
