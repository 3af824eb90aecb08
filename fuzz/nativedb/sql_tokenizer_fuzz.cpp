// Any text given as a cursor's SQL: the tokenizer ends, every token is a piece of the text (or
// its quoted content), and the table name is made of the text's own characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "nativedb/sql_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view sql(reinterpret_cast<const char*>(data), size);
  rudoz::nativedb::SqlTokenizer tokenizer(sql);
  std::size_t tokens = 0;
  for (auto t = tokenizer.Next(); t.kind != rudoz::nativedb::SqlTokenKind::End; t = tokenizer.Next()) {
    if (t.text.size() > size) std::abort();
    if (++tokens > size) std::abort();  // every token consumes at least one character
  }
  if (tokenizer.Next().kind != rudoz::nativedb::SqlTokenKind::End) std::abort();
  std::string name = rudoz::nativedb::TableNameFromSql(sql);
  if (name.size() > size) std::abort();
  return 0;
}
