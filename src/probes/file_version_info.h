#pragma once
// The version resource of one executable file: its fixed block, its translation table and its
// string values.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rudoz {

class EVersionInfoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// VS_FIXEDFILEINFO, 52 bytes.
struct TFileVersionFixedInfo {
  std::uint32_t dwSignature = 0;
  std::uint32_t dwStrucVersion = 0;
  std::uint32_t dwFileVersionMS = 0;
  std::uint32_t dwFileVersionLS = 0;
  std::uint32_t dwProductVersionMS = 0;
  std::uint32_t dwProductVersionLS = 0;
  std::uint32_t dwFileFlagsMask = 0;
  std::uint32_t dwFileFlags = 0;
  std::uint32_t dwFileOS = 0;
  std::uint32_t dwFileType = 0;
  std::uint32_t dwFileSubtype = 0;
  std::uint32_t dwFileDateMS = 0;
  std::uint32_t dwFileDateLS = 0;

  // The 64-bit file version as two 32-bit halves, most significant first.
  std::uint32_t FileVersionHigh() const { return dwFileVersionMS; }
  std::uint32_t FileVersionLow() const { return dwFileVersionLS; }
};
static_assert(sizeof(TFileVersionFixedInfo) == 52);

class TFileVersionInfo {
 public:
  // Raises EVersionInfoError("No version information in <path> Error: <code>") or
  // ("Cannot read version info from <path>").
  explicit TFileVersionInfo(const std::string& path);

  // Made on first use and kept; raises "No fixed file info" or
  // "Insufficient data in the fixed file info block".
  const TFileVersionFixedInfo& FixedInfo();
  // Raise "No translation table" or "Empty translation table".
  int TranslationCount();
  // Low 16 bits the language, high 16 bits the code page; EListError when out of range.
  std::uint32_t Translation(int index);
  // "040904E4": language then code page, four upper-case hexadecimal digits each.
  std::string TranslationText(int index);
  // By name under the default translation, or a whole query path when the name contains a
  // backslash; empty when the query fails.
  std::string StringValue(const std::string& name);

 private:
  void LoadTranslations();
  std::string path_;
  std::vector<std::uint8_t> block_;
  std::unique_ptr<TFileVersionFixedInfo> fixed_;
  bool translationsLoaded_ = false;
  std::vector<std::uint32_t> translations_;
  std::string defaultTranslation_;
};

std::string FormatTranslation(std::uint32_t entry);

}  // namespace rudoz
