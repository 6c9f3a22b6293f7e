#pragma once
// A point or a vector of the model's three-dimensional space.

#include "core/real.h"

namespace corvanta {

struct Point3 {
  Real X = 0, Y = 0, Z = 0;
};

}  // namespace corvanta
