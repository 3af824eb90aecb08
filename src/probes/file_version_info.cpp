/*
 * Loads a file's version resource into block_ once, in the constructor, and answers queries on it
 * through VerQueryValue. The fixed block and the translation table are parsed on first request and
 * cached in fixed_ and translations_. StringValue uses the first translation as its default path.
 * Errors raise EVersionInfoError, except an out-of-range translation index, which raises
 * EListError.
 */
#include "probes/file_version_info.h"

#include <cstdio>
#include <cstring>

#include "platform/little_endian.h"
#include "platform/platform.h"
#include "platform/version_resource.h"

namespace rudoz {

using namespace platform;

TFileVersionInfo::TFileVersionInfo(const std::string& path) : path_(path) {
  LONG error = 0;
  DWORD size = Modules().GetFileVersionInfoSize(path, error);
  // A size of zero means there is no resource or the query failed; error carries the code for the
  // message.
  if (size == 0) throw EVersionInfoError("No version information in " + path + " Error: " + std::to_string(error));
  try {
    block_.reserve(size);
  } catch (const std::bad_alloc&) {
    throw;  // the out-of-memory error
  }
  // The read must fill at least the size reported earlier; a shorter block counts as a failed
  // read.
  if (!Modules().GetFileVersionInfo(path, block_) || block_.size() < size)
    throw EVersionInfoError("Cannot read version info from " + path);
}

const TFileVersionFixedInfo& TFileVersionInfo::FixedInfo() {
  if (fixed_) return *fixed_;
  std::vector<std::uint8_t> value;
  std::uint32_t length = 0;
  if (!VerQueryValue(block_, "\\", value, length)) throw EVersionInfoError("No fixed file info");
  // Both the reported length and the returned bytes must cover the 52-byte structure before it is
  // copied raw.
  if (length < 52 || value.size() < 52) throw EVersionInfoError("Insufficient data in the fixed file info block");
  auto fixed = std::make_unique<TFileVersionFixedInfo>();
  std::memcpy(fixed.get(), value.data(), 52);
  fixed_ = std::move(fixed);
  return *fixed_;
}

std::string FormatTranslation(std::uint32_t entry) {
  char buf[16];
  // The language half comes first: entry 0x04E40409 gives "040904E4".
  std::snprintf(buf, sizeof buf, "%4.4X%4.4X", static_cast<unsigned>(entry & 0xFFFF),
                static_cast<unsigned>(entry >> 16));
  return buf;
}

void TFileVersionInfo::LoadTranslations() {
  if (translationsLoaded_) return;
  std::vector<std::uint8_t> value;
  std::uint32_t length = 0;
  if (!VerQueryValue(block_, "\\VarFileInfo\\Translation", value, length))
    throw EVersionInfoError("No translation table");
  if (length == 0) throw EVersionInfoError("Empty translation table");
  translations_.clear();
  // Entries are read as little-endian 32-bit words, four bytes apart, up to the shorter of the
  // reported length and the buffer; a trailing fragment under four bytes is ignored.
  for (std::size_t i = 0; i + 4 <= length && i + 4 <= value.size(); i += 4)
    translations_.push_back(LoadLe32(value.data() + i));
  if (translations_.empty()) throw EVersionInfoError("Empty translation table");
  defaultTranslation_ = FormatTranslation(translations_[0]);
  translationsLoaded_ = true;
}

int TFileVersionInfo::TranslationCount() {
  LoadTranslations();
  return static_cast<int>(translations_.size());
}

std::uint32_t TFileVersionInfo::Translation(int index) {
  LoadTranslations();
  if (index < 0 || index >= static_cast<int>(translations_.size()))
    throw EListError("Translation table index out of range");
  return translations_[static_cast<std::size_t>(index)];
}

std::string TFileVersionInfo::TranslationText(int index) { return FormatTranslation(Translation(index)); }

std::string TFileVersionInfo::StringValue(const std::string& name) {
  std::string query;
  if (name.find('\\') != std::string::npos) {
    query = name;
  } else {
    LoadTranslations();
    query = "\\StringFileInfo\\" + defaultTranslation_ + "\\" + name;
  }
  std::vector<std::uint8_t> value;
  std::uint32_t length = 0;
  if (!VerQueryValue(block_, query, value, length)) return {};
  std::string s(value.begin(),
                value.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(length, value.size())));
  // The value is cut at the first NUL, so a terminator inside the reported length does not reach
  // the caller.
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

}  // namespace rudoz
