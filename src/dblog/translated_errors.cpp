#include "dblog/translated_errors.h"

#include "dblog/string_resources.h"

namespace rudoz {

namespace {

// String resource numbers of each row's ErrorText, Title, Cause and Instructions.
constexpr int kResourceIds[kTranslatedErrorCount][4] = {
    {65071, 65040, 65041, 65042},
    {65043, 65044, 65045, 65046},
    {65047, 65048, 65049, 65050},
    {65051, 65052, 65053, 65054},
};

TTranslatedErrorTable LoadTable() {
  TTranslatedErrorTable table;
  for (int row = 0; row < kTranslatedErrorCount; ++row) {
    table[row].ErrorText = LoadResString(kResourceIds[row][0]);
    table[row].Title = LoadResString(kResourceIds[row][1]);
    table[row].Cause = LoadResString(kResourceIds[row][2]);
    table[row].Instructions = LoadResString(kResourceIds[row][3]);
  }
  return table;
}

}  // namespace

const TTranslatedErrorTable& TranslatedErrors() {
  static const TTranslatedErrorTable table = LoadTable();
  return table;
}

std::optional<int> FindErrorDefinition(std::string_view line) {
  const TTranslatedErrorTable& table = TranslatedErrors();
  for (int row = 0; row < kTranslatedErrorCount; ++row) {
    const std::string& text = table[row].ErrorText;
    // An empty search text would match every line; a missing resource matches nothing.
    if (!text.empty() && line.find(text) != std::string_view::npos) return row;
  }
  return std::nullopt;
}

}  // namespace rudoz
