#pragma once
// One value of a registry export: its line and the lines a trailing backslash continues it on.
// The file is read once to check every value and index it by name; the data of a value is read
// from its lines again only when it is asked for, so a file of a million values costs little
// more than its text.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/workstation/registry_keys.h"

namespace rudoz::platform {

// What is wrong with a value; the reader of the file adds the file's name and the line.
struct ValueLineError {
  std::string what;
};

struct ValueLineFormat {
  bool version5 = true;  // REGEDIT4 keeps string data as Windows-1252 bytes
  bool ansi = false;     // the file was Windows-1252 (its text is held in UTF-8)
};

struct ValueLines {
  std::size_t length = 0;  // of every line of the value, line ends included
  int lines = 0;           // how many lines that is
};

// Reads the value whose first line starts text (blanks before the name allowed): its name in
// Windows-1252 ("" for the default value) and, when data is not null, its type and data; without
// data the data are only checked. Throws ValueLineError.
ValueLines ReadValueLines(std::string_view text, ValueLineFormat format, std::string& name, RegistryValue* data);

// A physical line without its line end.
std::string_view LineContent(std::string_view line);

}  // namespace rudoz::platform
