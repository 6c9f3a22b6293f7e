#pragma once
// The program's colours by name, as 24-bit values 0xRRGGBB, shared by the
// window and the runner's pictures.

#include <cstdint>

namespace corvanta::palette {

using Rgb = std::uint32_t;

inline constexpr Rgb Black = 0x000000;
inline constexpr Rgb White = 0xFFFFFF;
inline constexpr Rgb Red = 0xFF0000;
inline constexpr Rgb Maroon = 0x800000;
inline constexpr Rgb Lime = 0x00FF00;  // a pondon, and the figure's numbers
inline constexpr Rgb Green = 0x008000;
inline constexpr Rgb Navy = 0x000080;
inline constexpr Rgb Blue = 0x0000FF;
inline constexpr Rgb Silver = 0xC0C0C0;
inline constexpr Rgb Aqua = 0x00FFFF;

}  // namespace corvanta::palette
