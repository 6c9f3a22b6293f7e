/*
 * Tries spacings of 1, 2 and 5 times rising powers of ten until few enough of their multiples fall
 * inside the range, then lists those multiples.
 */
#include "core/plot_ticks.h"

#include <cmath>

namespace corvanta {

std::vector<double> NiceTicks(double low, double high, int maxTicks) {
  std::vector<double> ticks;
  if (!std::isfinite(low) || !std::isfinite(high) || low > high) return ticks;
  if (low == high || maxTicks < 2) {
    ticks.push_back(low);
    return ticks;
  }
  const double span = high - low;
  // The smallest round spacing that leaves at most maxTicks ticks.
  double spacing = 0;
  // For 0 to 10 with maxTicks 5 the first power is 1: spacing 1 gives 11 ticks, 2 gives 6, and 5
  // gives 3 and is taken.
  for (double power = std::pow(10.0, std::floor(std::log10(span / maxTicks))); spacing == 0; power *= 10) {
    for (double m : {1.0, 2.0, 5.0}) {
      const double d = m * power;
      if (std::floor(high / d) - std::ceil(low / d) + 1 <= maxTicks) {
        spacing = d;
        break;
      }
    }
  }
  for (double k = std::ceil(low / spacing); k * spacing <= high * (1 + 1e-12) + 1e-300; k += 1) {
    const double t = k * spacing;
    // A small negative low can start k at -0, which becomes plain 0 here.
    ticks.push_back(std::fabs(t) < spacing * 1e-9 ? 0.0 : t);
    if (static_cast<int>(ticks.size()) > maxTicks) break;
  }
  return ticks;
}

}  // namespace corvanta
