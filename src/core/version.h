#pragma once
// The program's version: the name the About box and the window caption
// show, and the package's version (CMake's project VERSION, through the
// generated core/package_version.h) beside it in both programs' --version.

#include <string>

#include "core/package_version.h"

namespace corvanta {

inline constexpr const char* ProgramVersion = "Kx21-3-7B2";

// "PROGRAM 1.0.0 (Kx21-3-7B2)": what --version prints.
inline std::string VersionLine(const std::string& program) {
  return program + " " + PackageVersion + " (" + ProgramVersion + ")";
}

}  // namespace corvanta
