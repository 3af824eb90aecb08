#pragma once
// The platform's file-open mode numbers, the access and sharing they stand for, and the
// check that decides whether a new opening may share with the openings already granted.
#include <cstdint>
#include <optional>

namespace rudoz::storage {

// Access in the low two bits.
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
// Sharing in bits 4 to 7.
inline constexpr std::uint16_t fmShareCompat = 0x0000;
inline constexpr std::uint16_t fmShareExclusive = 0x0010;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint16_t fmShareDenyRead = 0x0030;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;
// Creation: every mode whose high byte is all ones (0xFF00, and the older 0xFFFF).
inline constexpr std::uint16_t fmCreate = 0xFF00;

// The access rights of the platform (as granted to an open file).
inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;
// The sharing of the platform.
inline constexpr std::uint32_t FILE_SHARE_READ = 0x1u;
inline constexpr std::uint32_t FILE_SHARE_WRITE = 0x2u;

struct AccessAndShare {
  std::uint32_t access = 0;  // GENERIC_READ and/or GENERIC_WRITE
  std::uint32_t share = 0;   // FILE_SHARE_READ and/or FILE_SHARE_WRITE
};

constexpr bool IsCreateMode(std::uint16_t mode) { return (mode & 0xFF00u) == 0xFF00u; }

// The access and sharing a mode asks for; nothing for a mode with no meaning (access 3, or
// sharing above 0x40). Creation asks for reading and writing; its sharing comes from the low
// byte when that names one, otherwise it is exclusive.
constexpr std::optional<AccessAndShare> DecodeMode(std::uint16_t mode) {
  constexpr std::uint32_t kShare[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
  if (IsCreateMode(mode)) {
    unsigned share = (mode & 0xF0u) >> 4;
    return AccessAndShare{GENERIC_READ | GENERIC_WRITE, share <= 4 ? kShare[share] : 0};
  }
  if (mode & 0xFF00u) return std::nullopt;
  AccessAndShare out;
  switch (mode & 0x3u) {
    case 0:
      out.access = GENERIC_READ;
      break;
    case 1:
      out.access = GENERIC_WRITE;
      break;
    case 2:
      out.access = GENERIC_READ | GENERIC_WRITE;
      break;
    default:
      return std::nullopt;
  }
  unsigned share = (mode & 0xF0u) >> 4;
  if (share > 4 || (mode & 0x0Cu)) return std::nullopt;
  out.share = kShare[share];
  return out;
}

// Whether a request may be granted next to the rights already granted on the same file:
// with no access granted, yes; with access but no sharing granted, no. Otherwise each kind of
// access asked for must pass: when the request shares that kind itself, the granted sharing
// must include it; when it does not, nobody may hold that access yet.
constexpr bool SharingAllows(AccessAndShare granted, AccessAndShare request) {
  if (granted.access == 0) return true;
  if (granted.share == 0) return false;
  auto passes = [&](std::uint32_t access, std::uint32_t share) {
    if (!(request.access & access)) return true;
    if (request.share & share) return (granted.share & share) != 0;
    return (granted.access & access) == 0;
  };
  return passes(GENERIC_READ, FILE_SHARE_READ) && passes(GENERIC_WRITE, FILE_SHARE_WRITE);
}

}  // namespace rudoz::storage
