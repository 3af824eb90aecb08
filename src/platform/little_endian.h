#pragma once
// Little-endian integers in byte buffers, as every binary format the tool reads or writes keeps
// them (registry data, version resources, storage files and their journal).
#include <cstddef>
#include <cstdint>

namespace rudoz::platform {

inline std::uint64_t LoadLe(const void* p, std::size_t bytes) {
  const auto* b = static_cast<const unsigned char*>(p);
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  return v;
}
inline void StoreLe(void* p, std::uint64_t v, std::size_t bytes) {
  auto* b = static_cast<unsigned char*>(p);
  for (std::size_t i = 0; i < bytes; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline std::uint16_t LoadLe16(const void* p) { return static_cast<std::uint16_t>(LoadLe(p, 2)); }
inline std::uint32_t LoadLe32(const void* p) { return static_cast<std::uint32_t>(LoadLe(p, 4)); }
inline std::uint64_t LoadLe64(const void* p) { return LoadLe(p, 8); }
inline void StoreLe16(void* p, std::uint16_t v) { StoreLe(p, v, 2); }
inline void StoreLe32(void* p, std::uint32_t v) { StoreLe(p, v, 4); }
inline void StoreLe64(void* p, std::uint64_t v) { StoreLe(p, v, 8); }

}  // namespace rudoz::platform
