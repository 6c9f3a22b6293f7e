#pragma once
// Tick marks of a plot's axis: round values (1, 2 or 5 times a power of
// ten) evenly spaced inside a range, at most a given number of them.

#include <vector>

namespace corvanta {

// The ticks inside [low, high], ascending, at most maxTicks (>= 2) of them
// and at least two where the range is not empty; a range of one value (or
// not finite) gives that value alone, or nothing.
std::vector<double> NiceTicks(double low, double high, int maxTicks);

}  // namespace corvanta
