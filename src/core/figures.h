#pragma once
// The two built-in data sets: the tetrahedron spiral ("ThetraSpiral") in
// figure mode, and the easy square of four pondons in pondon mode.

#include "core/point3.h"
#include "core/real.h"
#include "core/world_state.h"

namespace corvanta {

inline constexpr int SpiralPointCount = 19;


// R = (ratio * P + Q) / (ratio + 1), axis by axis; the ratio is a double.
Point3 DivideSegment(double ratio, const Point3& p, const Point3& q);

// Clears FigX..FigZ, then: in figure mode builds the spiral (FigureKind Spiral;
// any other kind leaves all zero); in pondon mode puts the easy square into
// slots 1 to 4 (current, next-step and drawing arrays). Slots 5..48 untouched.
void BuildFigure(WorldState& w);

}  // namespace corvanta
