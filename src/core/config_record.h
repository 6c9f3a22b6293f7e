#pragma once
// The 3912-byte configuration record: the exact on-disk layout of a .zel file.
// All multi-byte values are little-endian; there is no header.

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvanta {

inline constexpr std::size_t ConfigRecordSize = 3912;

namespace config_offset {
inline constexpr std::size_t AnnDistance = 0;    // extended real
inline constexpr std::size_t TimeStep = 10;      // extended real
inline constexpr std::size_t AnnOn = 20;         // byte flag
inline constexpr std::size_t Filler = 21;        // 3 bytes, kept as read
inline constexpr std::size_t ParamA = 24;        // 48 extended reals each from here on
inline constexpr std::size_t ParamB = 504;
inline constexpr std::size_t PosX = 984;
inline constexpr std::size_t PosY = 1464;
inline constexpr std::size_t PosZ = 1944;
inline constexpr std::size_t VelV = 2424;
inline constexpr std::size_t VelU = 2904;
inline constexpr std::size_t VelW = 3384;
inline constexpr std::size_t Present = 3864;     // 48 byte flags
}  // namespace config_offset

struct ConfigRecord {
  std::array<std::uint8_t, ConfigRecordSize> Bytes{};
};

}  // namespace corvanta
