#pragma once
// Tick marks of a plot's axis: round values (1, 2 or 5 times a power of
// ten) evenly spaced inside a range, at most a given number of them, and
// their labels. The labels of one axis are all different and all have the
// same number of decimals; where that would take more than six significant
// digits (a small swing on a large value) or many zeros, the labels count
// in units of a power of ten from an offset, and the axis's note says so.

#include <cstdint>
#include <string>
#include <vector>

namespace corvanta {

// The ticks inside [low, high], ascending, at most maxTicks (>= 2) of them
// and at least two where the range is not empty; a range of one value (or
// not finite) gives that value alone, or nothing. With `integers` the
// spacing is a whole number (1 at the least), for a count such as steps.
std::vector<double> NiceTicks(double low, double high, int maxTicks, bool integers = false);

struct AxisTicks {
  std::vector<double> Values;       // ascending
  std::vector<std::string> Labels;  // one for each value, no two the same
  // "" where the labels are the values; else how they read: "×1e-5" (a
  // label times 1e-5), "+1.414" (a label plus 1.414) or "×1e-5 +1.414".
  std::string Note;
};

// Ticks as NiceTicks gives them, with labels as above.
AxisTicks LabelledTicks(double low, double high, int maxTicks, bool integers = false);

}  // namespace corvanta
