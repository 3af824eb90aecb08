#pragma once
// The translation of four database start-up errors that support staff meet often: the text to
// look for in a server log line, a short title, the cause and numbered fix instructions.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace rudoz {

struct TTranslatedErrorDefinition {
  std::string ErrorText;     // searched for in a log line, letter case exact
  std::string Title;         // status text, viewer list entry, instructions window caption
  std::string Cause;         // one line
  std::string Instructions;  // numbered steps separated by CR LF, none after the last
};

inline constexpr int kTranslatedErrorCount = 4;
using TTranslatedErrorTable = std::array<TTranslatedErrorDefinition, kTranslatedErrorCount>;

// The table, filled from the program's string resources on first use (the program's start-up
// asks for it once) and unchanged afterwards.
const TTranslatedErrorTable& TranslatedErrors();

// The index of the first definition whose ErrorText occurs in the line, or none.
std::optional<int> FindErrorDefinition(std::string_view line);

}  // namespace rudoz
