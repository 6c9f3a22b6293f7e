// The plot's ticks: round, evenly spaced, inside the range, never too many.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/plot_ticks.h"

namespace corvanta {
namespace {

TEST(NiceTicks, RoundEvenlySpacedInsideTheRange) {
  struct Case {
    double Low, High;
    int Max;
  };
  const Case cases[] = {{0, 1000, 5}, {0, 100000, 6}, {-0.37, 0.81, 4}, {0.5, 0.5, 4}, {1.1, 1.4, 8}, {-3e-7, 2e-7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.High);
    const std::vector<double> t = NiceTicks(c.Low, c.High, c.Max);
    // The count and emptiness checks are ASSERTs, so a wrong count ends the test before t is
    // walked.
    ASSERT_LE(static_cast<int>(t.size()), c.Max);
    // A range of zero width, 0.5 to 0.5, must still give a tick.
    ASSERT_FALSE(t.empty());
    for (double v : t) {
      EXPECT_GE(v, c.Low - 1e-12);
      EXPECT_LE(v, c.High + 1e-12);
    }
    // Every later gap is compared with the first, so k starts at 2; one or two ticks have nothing
    // to compare.
    for (std::size_t k = 2; k < t.size(); ++k) EXPECT_NEAR(t[k] - t[k - 1], t[1] - t[0], 1e-9);
  }
  EXPECT_EQ(NiceTicks(0, 1000, 5), (std::vector<double>{0, 500, 1000}));  // 200 would give 6
  EXPECT_EQ(NiceTicks(0, 100000, 6), (std::vector<double>{0, 20000, 40000, 60000, 80000, 100000}));
  // A step of 0.2 would give six ticks, -0.2 to 0.8, over the limit of 4.
  EXPECT_EQ(NiceTicks(-0.37, 0.81, 4), (std::vector<double>{0, 0.5}));
  EXPECT_TRUE(NiceTicks(NAN, 1, 4).empty());
}

}  // namespace
}  // namespace corvanta
