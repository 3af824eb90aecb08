// Reading a registry export: the file's encoding and header, then its lines one by one (key
// lines, value lines with their continuations, comments), each kept as written for the rewrite.
// Every step is linear in the file: a line is looked at a fixed number of times, a value's
// continuation lines are appended once, and a value is found among its key's by name.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/host_io.h"
#include "platform/ignore_case.h"
#include "platform/little_endian.h"
#include "platform/text.h"
#include "platform/utf16.h"
#include "platform/workstation/registry_file.h"
#include "platform/workstation/registry_value_line.h"

namespace rudoz::platform {

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";
// Windows keeps no key more than 512 levels below its root.
constexpr long kMaxKeyDepth = 512;

}  // namespace

class RegistryExportParser {
 public:
  RegistryExportParser(std::string bytes, const std::string& file) : bytes_(std::move(bytes)), file_(file) {}

  RegistryFile Run() {
    DecodeText();
    // One entry a line: counted first, so that the list is allocated once.
    rf_.entries_.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
    ReadHeader();
    std::string_view raw;
    while (NextLine(raw)) {
      startLine_ = lineNo_;
      const std::string_view c = TrimBlanks(LineContent(raw));
      if (c.empty() || c.front() == ';') {
        AddLine(raw.size());
      } else if (c.front() == '[') {
        ReadKeyLine(raw, c);
      } else {
        if (!current_) Fail("value line before the first key line");
        ReadValue(raw);
      }
    }
    FinishKeys();
    return std::move(rf_);
  }

 private:
  // Errors name the line a key, value or comment starts on.
  [[noreturn]] void Fail(const std::string& what) const { FailAt(startLine_, what); }
  [[noreturn]] void FailAt(int line, const std::string& what) const {
    throw WorkstationError(file_ + ", line " + std::to_string(line) + ": " + what);
  }

  // The file's text in UTF-8, which the registry file keeps, and the encoding it came in.
  void DecodeText() {
    const std::string_view b = bytes_;  // not looked at once bytes_ is moved or freed
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE) {
      rf_.encoding_ = RegistryFile::Encoding::Utf16Le;
      if (b.size() % 2 != 0) FailAt(1, "UTF-16 file with an odd number of bytes");
      rf_.text_ = Utf16ToUtf8(Utf16FromLe(b.data() + 2, b.size() - 2));
    } else if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") {
      rf_.encoding_ = RegistryFile::Encoding::Utf8Bom;
      bytes_.erase(0, 3);
      rf_.text_ = std::move(bytes_);
    } else if (TrimBlanksRight(b.substr(0, b.find('\n'))) == kHeader4) {
      rf_.encoding_ = RegistryFile::Encoding::Ansi;
      rf_.text_ = cp1252::ToUtf8(b);
    } else {
      rf_.encoding_ = RegistryFile::Encoding::Utf8;
      rf_.text_ = std::move(bytes_);
    }
    std::string().swap(bytes_);  // a converted file is not needed twice
    text_ = rf_.text_;
    // Text converted from UTF-16 is well-formed (a lone surrogate is kept as it came).
    if (rf_.encoding_ == RegistryFile::Encoding::Utf8 || rf_.encoding_ == RegistryFile::Encoding::Utf8Bom) {
      const std::size_t bad = FindInvalidUtf8(text_);
      if (bad != std::string_view::npos) {
        const std::string_view before = text_.substr(0, bad);
        FailAt(1 + static_cast<int>(std::count(before.begin(), before.end(), '\n')), "the file is not valid UTF-8");
      }
    }
  }

  // The next physical line with its own line end; false at the end of the text.
  bool NextLine(std::string_view& line) {
    if (next_ >= text_.size()) return false;
    const std::size_t nl = text_.find('\n', next_);
    const std::size_t end = nl == std::string_view::npos ? text_.size() : nl + 1;
    line = text_.substr(next_, end - next_);
    next_ = end;
    ++lineNo_;
    return true;
  }

  // The first line names the format; blank lines before it are not allowed by the editor either.
  void ReadHeader() {
    std::string_view first;
    startLine_ = 1;
    if (!NextLine(first)) FailAt(1, "empty file (expected \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\")");
    rf_.eol_ = (first.size() >= 2 && first[first.size() - 2] == '\r') ? "\r\n" : "\n";
    const std::string_view h = TrimBlanksRight(LineContent(first));
    if (h == kHeader5)
      rf_.version5_ = true;
    else if (h == kHeader4)
      rf_.version5_ = false;
    else
      Fail("not a registry export (expected \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\")");
    AddLine(first.size());
    format_ = {rf_.version5_, rf_.encoding_ == RegistryFile::Encoding::Ansi};
  }

  // The lines just read (length bytes ending where the next line starts) become one entry.
  void AddLine(std::size_t length) {
    if (length > UINT32_MAX) Fail("line too long");
    rf_.entries_.push_back({next_ - length, static_cast<std::uint32_t>(length), -1});
  }

  void ReadKeyLine(std::string_view raw, std::string_view c) {
    if (c.back() != ']') Fail("key line without closing ']'");
    const std::string_view path = c.substr(1, c.size() - 2);
    if (!path.empty() && path.front() == '-') Fail("key deletion is not allowed in a workstation registry");
    const std::string ansiPath = cp1252::FromUtf8(path);
    const std::string folded = FoldKeyPath(ansiPath);
    // The root's name ends at the first '\' (HKEY_LOCAL_MACHINEX is no root).
    const std::string_view root = std::string_view(folded).substr(0, folded.find('\\'));
    if (root != "HKEY_LOCAL_MACHINE" && root != "HKEY_CLASSES_ROOT")
      Fail("key outside HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT: " + std::string(path));
    if (folded.find("\\\\") != std::string::npos) Fail("key path with an empty name");
    if (std::count(folded.begin(), folded.end(), '\\') > kMaxKeyDepth)
      Fail("key nested deeper than " + std::to_string(kMaxKeyDepth) + " levels");
    AddLine(raw.size());
    current_ = &rf_.keys_.Ensure(ansiPath);
    if (current_->headerEntry < 0) current_->headerEntry = static_cast<int>(rf_.entries_.size()) - 1;
  }

  // Value line: name, '=', data; hex data may continue over lines ending in a backslash. Only
  // checked here, and indexed by name; its data are read again when they are asked for.
  void ReadValue(std::string_view raw) {
    const std::size_t start = next_ - raw.size();
    ValueLines read;
    try {
      read = ReadValueLines(text_.substr(start), format_, name_, nullptr);
    } catch (const ValueLineError& e) {
      Fail(e.what);
    }
    next_ = start + read.length;
    lineNo_ += read.lines - 1;
    AddLine(read.length);
    current_->AddValue(FoldedHash(name_), static_cast<int>(rf_.entries_.size()) - 1);
  }

  // Every key indexes its values once they are all read.
  void FinishKeys() {
    rf_.keys_.ForEach([&](RegistryKeys::Key& key) {
      key.Finish([&](std::size_t position) {
        std::string name;
        ReadValueLines(rf_.EntryText(static_cast<std::size_t>(key.valueEntries[position])), format_, name, nullptr);
        return FoldCase(name);
      });
    });
  }

  std::string bytes_;  // the file as given; becomes the text when it is UTF-8
  const std::string& file_;
  std::string_view text_;  // the file's text in UTF-8 (held by rf_)
  ValueLineFormat format_;
  std::string name_;      // of the value being read
  std::size_t next_ = 0;  // where the next line starts
  int lineNo_ = 0;        // the line last read
  int startLine_ = 0;     // the line the current key, value or comment starts on
  RegistryFile rf_;
  RegistryKeys::Key* current_ = nullptr;
};

RegistryFile RegistryFile::Parse(std::string bytes, const std::string& displayName) {
  return RegistryExportParser(std::move(bytes), displayName).Run();
}

RegistryFile RegistryFile::Load(const std::string& hostPath, const std::string& displayName) {
  auto bytes = io::ReadWholeFile(hostPath);
  if (!bytes) throw WorkstationError(displayName + ": cannot be read");
  return Parse(std::move(*bytes), displayName);
}

}  // namespace rudoz::platform
