// The CSV rows of a step: the world's live pondons in slot order, each number
// in the precision asked for, the values given after each row; and Export
// Run's rows, a world's with its quantities.

#include <gtest/gtest.h>

#include <string>

#include "core/run_csv.h"
#include "core/run_quantities.h"
#include "core/table_text.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

WorldState TwoPondons() {
  WorldState w = test::MakeWorld({{3, 0.5L, 0, -1.25L, 1, 0, 0.0001L}, {12, 1.0L / 3, 2, 0, 0, -4, 0}});
  w.ParamA[20] = 7;  // not live: no row
  return w;
}

TEST(CsvRows, TheLivePondonsInEachPrecision) {
  const WorldState w = TwoPondons();
  EXPECT_EQ(CsvRows(w, 7, CsvPrecision::FifteenDigits),
            "7,3,0.5,0,-1.25,1,0,0.0001\n"
            "7,12,0.333333333333333,2,0,0,-4,0\n");
  EXPECT_EQ(CsvRows(w, -2, CsvPrecision::Exact),
            "-2,3,5.00000000000000000000E-1,0.00000000000000000000E0,-1.25000000000000000000E0,"
            "1.00000000000000000000E0,0.00000000000000000000E0,1.00000000000000000001E-4\n"
            "-2,12,3.33333333333333333342E-1,2.00000000000000000000E0,0.00000000000000000000E0,"
            "0.00000000000000000000E0,-4.00000000000000000000E0,0.00000000000000000000E0\n");
  EXPECT_EQ(CsvRows(w, 1, CsvPrecision::FifteenDigits, {0.25L, -3}),
            "1,3,0.5,0,-1.25,1,0,0.0001,0.25,-3\n"
            "1,12,0.333333333333333,2,0,0,-4,0,0.25,-3\n");
  EXPECT_EQ(CsvRows(test::MakeWorld({}), 0, CsvPrecision::Exact), "");
}

TEST(CsvRows, ExportRunsRowsAreTheWorldsWithItsQuantities) {
  WorldState w = TwoPondons();
  test::PlacePondons(w, {{3, 0.5L, 0, -1.25L, 1, 0, 0.0001L}, {5, 3.5L, 0, -1.25L}, {12, 9, 9, 9}});
  w.PondonCount = 11;  // slot 12 is beyond the count: in neither
  const RunQuantities q = MeasureRun(w, Formula::E);
  w.StepCount = 304;
  w.SimulatedTime = 0.0304L;
  EXPECT_EQ(RunCsvRows(w), TimedCsvRows(w, 304, w.SimulatedTime, CsvPrecision::FifteenDigits,
                                        {q.Spread, q.SmallestDistance, q.VelocitySquares}));
  // Numbered by the world's step count, t after it; spread 1.5, smallest
  // distance 3, velocity squares 1 + 0.0001^2.
  EXPECT_EQ(RunCsvRows(w),
            "304,0.0304,3,0.5,0,-1.25,1,0,0.0001,1.5,3,1.00000001\n"
            "304,0.0304,5,3.5,0,-1.25,0,0,0,1.5,3,1.00000001\n");
  // Exact: every number, t too, in 21 digits.
  w.SimulatedTime = 0.25L;
  EXPECT_EQ(RunCsvRows(w, CsvPrecision::Exact).rfind("304,2.50000000000000000000E-1,3,5.00000000000000000000E-1,", 0), 0u);
}

}  // namespace
}  // namespace corvanta
