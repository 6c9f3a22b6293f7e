// The plot's ticks: round, evenly spaced, inside the range, never too many;
// their labels all different, with one number of decimals on an axis, and
// read with the axis's note they give the tick's value back.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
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

// The label's value: the digits, then the note's unit ("×1e-5") and offset ("+1.414").
double LabelValue(const std::string& label, const std::string& note) {
  double value = std::stod(label);
  std::string rest = note;
  const std::string times = "\u00D71e";
  if (rest.rfind(times, 0) == 0) {
    const std::size_t end = rest.find(' ');
    value *= std::pow(10.0, std::stod(rest.substr(times.size(), end - times.size())));
    rest = end == std::string::npos ? "" : rest.substr(end + 1);
  }
  if (!rest.empty()) value += std::stod(rest);
  return value;
}

int Decimals(const std::string& label) {
  const std::size_t point = label.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(label.size() - point - 1);
}

TEST(LabelledTicks, DifferentLabelsWithOneNumberOfDecimalsThatReadAsTheTicks) {
  struct Case {
    double Low, High;
    int Max;
    bool Integers;
    std::vector<std::string> Labels;  // where the labels are known; else only the rules
    std::string Note;
  };
  const Case cases[] = {
      // Three single steps: integers only, not 0 0 0 1 1 1 ...
      {0, 3, 15, true, {"0", "1", "2", "3"}, ""},
      {0, 1, 15, true, {"0", "1"}, ""},
      {1200, 1215, 20, true, {}, ""},
      {0, 2.5e9, 6, true, {}, ""},
      // A value axis near sqrt 2: one number of decimals.
      {1.41398, 1.41421, 4, false, {"1.4140", "1.4141", "1.4142"}, ""},
      {-0.37, 0.81, 4, false, {"0.0", "0.5"}, ""},
      {0, 100000, 6, false, {"0", "20000", "40000", "60000", "80000", "100000"}, ""},
      {0.95, 1.32, 5, false, {"1.0", "1.1", "1.2", "1.3"}, ""},
      // A small swing on a large value: an offset, the rest in units.
      {263.4825, 263.48252, 5, false, {"0", "5", "10", "15", "20"}, "\u00D71e-6 +263.4825"},
      {-1.41421, -1.41398, 4, false, {}, ""},
      {0.99999, 1.00001, 5, false, {}, ""},
      {1e6, 1e6 + 3e-3, 4, false, {}, ""},
      // Tiny and huge values with few digits: counted in a power of ten.
      {0, 3e-8, 4, false, {"0", "1", "2", "3"}, "\u00D71e-8"},
      {0, 3e-8, 7, false, {"0", "5", "10", "15", "20", "25", "30"}, "\u00D71e-9"},
      {1e7, 3e7, 5, false, {"10", "15", "20", "25", "30"}, "\u00D71e6"},
      {-3e-7, 2e-7, 3, false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Low) + " .. " + std::to_string(c.High));
    const AxisTicks t = LabelledTicks(c.Low, c.High, c.Max, c.Integers);
    ASSERT_EQ(t.Labels.size(), t.Values.size());
    ASSERT_GE(t.Values.size(), 2u);
    ASSERT_LE(static_cast<int>(t.Values.size()), c.Max);
    if (!c.Labels.empty()) {
      EXPECT_EQ(t.Labels, c.Labels);
      EXPECT_EQ(t.Note, c.Note);
    }
    if (c.Integers) {
      EXPECT_EQ(t.Note, "");
    }
    const double spacing = t.Values[1] - t.Values[0];
    for (std::size_t k = 0; k < t.Values.size(); ++k) {
      SCOPED_TRACE(t.Labels[k] + " " + t.Note);
      if (c.Integers) {
        EXPECT_EQ(t.Values[k], std::round(t.Values[k]));
      }
      EXPECT_EQ(Decimals(t.Labels[k]), Decimals(t.Labels[0]));
      if (!c.Integers) {
        EXPECT_LE(t.Labels[k].size(), 8u);  // short enough for a narrow axis
      }
      EXPECT_NEAR(LabelValue(t.Labels[k], t.Note), t.Values[k], spacing * 1e-6);
      for (std::size_t j = 0; j < k; ++j) EXPECT_NE(t.Labels[j], t.Labels[k]);
    }
  }
}

}  // namespace
}  // namespace corvanta
