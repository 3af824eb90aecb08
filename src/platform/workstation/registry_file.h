#pragma once
// The registry export format of the Windows registry editor, read into a key index and written
// back whole: version 5 files (UTF-16LE with a byte-order mark, or UTF-8) and REGEDIT4 files
// (Windows-1252). A rewrite keeps every line it did not change exactly as it was read, so a
// support technician's comments and the order of keys and values survive the tool's fixes.
// Reading is in registry_export_parser.cpp, the keys in registry_keys.h, writing the
// file in registry_file_save.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ignore_case.h"
#include "platform/win_types.h"
#include "platform/workstation/registry_keys.h"

namespace rudoz::platform {

class RegistryFile {
 public:
  enum class Encoding { Utf16Le, Utf8, Utf8Bom, Ansi };

  // Reads and parses a file; throws WorkstationError naming the file and the line.
  static RegistryFile Load(const std::string& hostPath, const std::string& displayName);
  // Parses file bytes, which the file keeps as its text where it can (UTF-8 files); displayName
  // is what error messages call the file.
  static RegistryFile Parse(std::string bytes, const std::string& displayName);

  // Full key paths start with the root key's name ("HKEY_LOCAL_MACHINE\SOFTWARE\...", the short
  // forms HKLM and HKCR are accepted). Names are matched without regard to case.
  bool KeyExists(std::string_view path) const;
  // Names of the direct subkeys, as stored, in the order the registry enumerates them
  // (alphabetical, ignoring case).
  std::vector<std::string> SubKeys(std::string_view path) const;
  std::optional<RegistryValue> FindValue(std::string_view keyPath, std::string_view name) const;
  std::vector<RegistryValue> Values(std::string_view keyPath) const;

  // Sets a value (data in the stored form), creating the key when it is missing. Only the
  // lines of that value (or of the new key) change in the written file.
  void SetValue(std::string_view keyPath, std::string_view name, DWORD type, std::vector<std::uint8_t> data);

  // The whole file in the format and encoding it was read in.
  std::string Serialize() const;
  // Writes the file atomically: a reader, or a crash at any moment, sees the old or the new
  // file, never a mix. Returns false (and keeps the old file) when writing fails.
  bool Save(const std::string& hostPath) const;

  bool IsVersion5() const { return version5_; }
  Encoding encoding() const { return encoding_; }

 private:
  friend class RegistryExportParser;
  // Physical lines, each with its own line ending: a piece of the text as read, or a line the
  // tool wrote (edit >= 0, an index into edits_).
  struct Entry {
    std::size_t offset = 0;
    std::uint32_t length = 0;
    std::int32_t edit = -1;
  };

  std::string_view EntryText(std::size_t i) const;
  // The entry's text, made the tool's own line first when it is still a piece of the text.
  std::string& EditEntry(std::size_t i);
  void AddEntry(std::string text);
  void InsertEntry(int at, std::string text);
  std::string FormatValueLine(const RegistryValue& v) const;
  std::size_t FindValueIn(const RegistryKeys::Key& key, std::string_view name) const;
  RegistryValue ValueAt(const RegistryKeys::Key& key, std::size_t position) const;

  std::string text_;                // the file's text in UTF-8, as read
  std::vector<std::string> edits_;  // lines the tool wrote
  std::vector<Entry> entries_;
  RegistryKeys keys_;
  Encoding encoding_ = Encoding::Utf8;
  bool version5_ = true;
  std::string eol_ = "\r\n";
};

// Windows' ANSI form of a stored value: string types (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ)
// converted from UTF-16 to Windows-1252, terminators included; other types as stored.
std::vector<std::uint8_t> AnsiData(const RegistryValue& value);
// The text of a REG_SZ or REG_EXPAND_SZ value in Windows-1252, up to its first NUL; empty for
// any other type.
std::string StoredText(const RegistryValue& value);

inline bool IsRegistryStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

}  // namespace rudoz::platform
