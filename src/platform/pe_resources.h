#pragma once
// Resources of Windows executables and libraries, read from the resource section of a PE image
// (32 or 64 bit) as the resource functions find them: by type and by name, each a number or a
// text. Every offset is checked: a damaged image finds nothing and never reads outside itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/win_types.h"

namespace rudoz::platform {

inline constexpr LONG ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

inline constexpr std::uint16_t RT_RCDATA = 10;
inline constexpr std::uint16_t RT_VERSION = 16;

// A resource type or name: a number (MAKEINTRESOURCE) or a text. Texts match without regard to
// letter case; the text "#242" names the number 242, as the resource functions read it.
class ResourceName {
 public:
  ResourceName(std::uint16_t id) : value_(id) {}                            // NOLINT(google-explicit-constructor)
  ResourceName(int id) : value_(static_cast<std::uint16_t>(id)) {}          // NOLINT(google-explicit-constructor)
  ResourceName(std::string_view name);                                      // NOLINT(google-explicit-constructor)
  ResourceName(const char* name) : ResourceName(std::string_view(name)) {}  // NOLINT(google-explicit-constructor)

  bool IsNumber() const { return value_.index() == 0; }
  std::uint16_t Number() const { return std::get<0>(value_); }
  const std::string& Text() const { return std::get<1>(value_); }

 private:
  std::variant<std::uint16_t, std::string> value_;
};

// Whether the bytes are a PE image (DOS header, PE signature and a PE32 or PE32+ optional header).
bool IsPeImage(std::string_view image);

// The data of a resource (the first language the image holds for it), pointing into the image;
// nullopt with error set: ERROR_BAD_EXE_FORMAT (no PE image), ERROR_RESOURCE_DATA_NOT_FOUND (no
// or damaged resource section), ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND.
// A name of nullopt takes the first name of the type.
std::optional<std::string_view> FindPeResource(std::string_view image, const ResourceName& type,
                                               const std::optional<ResourceName>& name, LONG& error);

}  // namespace rudoz::platform
