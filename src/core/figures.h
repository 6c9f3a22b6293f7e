#pragma once
// The two built-in data sets: the tetrahedron spiral ("ThetraSpiral") in
// figure mode, and the easy square of four pondons in pondon mode.

#include <span>
#include <string>

#include "core/point3.h"
#include "core/real.h"
#include "core/world_state.h"

namespace corvanta {

inline constexpr int SpiralPointCount = 19;

// The names the built-in sets go by in CurrentFile and the file name field.
inline constexpr const char* SpiralTitle = "ThetraSpiral";
inline constexpr const char* BuiltInSetTitle = "This is a stabil structur of zelons";
inline constexpr const char* EasySquareTitle = "The easy square";

// False for an empty name and for the titles above: no file goes by them.
bool NamesAFile(const std::string& name);

// One line of the spiral's drawing; the spine 1-2-10-16 is drawn white,
// every other line red.
struct FigureLine {
  int From, To;
  bool Spine;
};

// The spiral's lines in drawing order: the triangle 1-2, 2-3, 3-1, then each
// point 4..19 joined to the three corners of the face it stands on.
inline constexpr int SpiralLineCount = 3 + 3 * (SpiralPointCount - 3);
std::span<const FigureLine, SpiralLineCount> SpiralLines();


// R = (ratio * P + Q) / (ratio + 1), axis by axis; the ratio is a double.
Point3 DivideSegment(double ratio, const Point3& p, const Point3& q);

// Clears FigX..FigZ, then: in figure mode builds the spiral (FigureKind Spiral;
// any other kind leaves all zero); in pondon mode puts the easy square into
// slots 1 to 4 (current, next-step and drawing arrays). Slots 5..48 untouched.
void BuildFigure(WorldState& w);

}  // namespace corvanta
