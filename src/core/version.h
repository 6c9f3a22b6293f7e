#pragma once
// The program's version as the About box, the window caption and both
// programs' --version show it.

namespace corvanta {

inline constexpr const char* ProgramVersion = "Kx21-3-7B2";

}  // namespace corvanta
