// What the exports say about themselves: the `#` lines of a run (the
// runner's and the window's), Export Run's replay with them and in exact
// digits, the plot's samples as CSV, and the name a save dialog suggests.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/export_name.h"
#include "core/figures.h"
#include "core/number_text.h"
#include "core/plot_data_csv.h"
#include "core/integrators/stepper.h"
#include "core/run_csv.h"
#include "core/run_metadata.h"
#include "core/run_step.h"
#include "core/time_step.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

// A final newline makes no extra empty line, so the line counts below can be exact. A carriage
// return stays within its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RunMetadataLines, OneLineEachInOrderAndNoValueBreaksItsLine) {
  // The values stand in the order of the lines they become: source, formula, integrator,
  // precision, dt and K.
  RunMetadata m{"/home/pat/zelons/ring.zel", "SP", "leapfrog", "80-bit", "0.0001", 25};
  EXPECT_EQ(RunMetadataLines(m),
            "# source: /home/pat/zelons/ring.zel\n# formula: SP\n# integrator: leapfrog\n"
            "# precision: 80-bit\n# dt: 0.0001\n# K: 25\n");
  m.Source = "two\nlines\r.zel";
  // The newline and the carriage return each become a question mark. Otherwise the rest of the
  // name would start a line without a # and be taken for data.
  EXPECT_EQ(Lines(RunMetadataLines(m))[0], "# source: two?lines?.zel");
  m.Source.clear();
  EXPECT_EQ(Lines(RunMetadataLines(m))[0], "# source: (no file)");
}

// Runs the steps on w itself and records them, so w ends at the last step and a caller that needs
// the start must copy it first. With changeAt at -1 no step matches and dt stays as it was.
RunRecord Recorded(WorldState& w, Formula f, int steps, int changeAt = -1) {
  RunRecord r;
  r.Begin(w, f);
  for (int k = 0; k < steps; ++k) {
    // The change comes before BeforeStep, so the record is told of the dt that the step then uses.
    if (k == changeAt) w.TimeStep = 0.004L;
    r.BeforeStep(w, f);
    RunOneStep(w, f, nullptr);
    r.AfterStep(w);
  }
  return r;
}

TEST(WriteRunCsv, TheLinesOfTheRunThenTheHeaderThenRowsNumberedByTheStepCount) {
  WorldState w = test::MakeWorld({{6, 0, 0, 0, 0.1L}, {9, 1, 0.5L, 0}});
  w.TimeStep = 0.002L;
  w.StepCount = 40;  // counted on from an earlier run
  w.SimulatedTime = 0.08L;
  // Taken before the recording moves w on; the expected rows are stepped anew from this copy.
  const WorldState atGo = w;
  const RunRecord r = Recorded(w, Formula::P, 6);
  for (const CsvPrecision precision : {CsvPrecision::FifteenDigits, CsvPrecision::Exact}) {
    std::string text;
    // The text arrives in pieces and is joined here. The last callback answers true to every call,
    // and the export must report success.
    ASSERT_TRUE(WriteRunCsv(r, 3, precision, RecordMetadata(r, "/z/pair.zel", 3),
                            [&](std::string_view piece) { text += piece; }, [](std::int64_t) { return true; }));
    const std::vector<std::string> lines = Lines(text);
    // Six steps with K = 3 give the start, the third and the sixth step: 6 + 1 + 3 * 2 = 13 lines.
    ASSERT_EQ(lines.size(), 6u + 1 + 3 * 2);  // the # lines, the header, steps 40, 43, 46 of two pondons
    EXPECT_EQ(lines[0], "# source: /z/pair.zel");
    EXPECT_EQ(lines[1], "# formula: P");
    EXPECT_EQ(lines[2], "# integrator: euler");
    EXPECT_EQ(lines[3], "# precision: 80-bit");
    EXPECT_EQ(lines[4], "# dt: 0.002");
    EXPECT_EQ(lines[5], "# K: 3");
    EXPECT_EQ(lines[6], "step,t,slot,x,y,z,v,u,w,spread,smallest_distance,velocity_squares");
    WorldState then = atGo;
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      const std::string rows = RunCsvRows(then, precision);
      EXPECT_EQ(lines[7 + 2 * row] + "\n" + lines[8 + 2 * row] + "\n", rows);
      // rfind with position 0 tests only the start of the text: the rows begin with "40,", "43,"
      // and "46,".
      EXPECT_EQ(rows.rfind(std::to_string(40 + 3 * row) + ",", 0), 0u);
      for (int k = 0; k < 3; ++k) RunOneStep(then, Formula::P, nullptr);
    }
    if (precision == CsvPrecision::Exact) {
      // The exact t reads back as the sum the window showed.
      const std::string t = lines[9].substr(lines[9].find(',') + 1, lines[9].find(',', 3) - lines[9].find(',') - 1);
      Real sum = atGo.SimulatedTime;
      // Added one dt at a time, as the run does it: 0.08 + 3 * 0.002 worked out at once could
      // round to other last bits.
      for (int k = 0; k < 3; ++k) sum += atGo.TimeStep;
      EXPECT_EQ(TextToReal(t), sum) << t;
    }
  }
}

// The record's integrator (adaptive with its tolerance), and where another
// took over during the run.
TEST(RecordMetadata, NamesTheRecordsIntegrator) {
  struct Case {
    Integrator Start;
    Real Tolerance;
    // The step, counted from 0, before which the second integrator is chosen.
    int ChangeAt;  // -1: none
    Integrator Then;
    Real ThenTolerance;
    const char* Expected;
  };
  // The last case keeps the adaptive integrator and changes its tolerance alone. That counts as a
  // change too, and the text keeps the tolerance of the start.
  const Case cases[] = {
      {Integrator::Euler, DefaultTolerance, -1, Integrator::Euler, DefaultTolerance, "euler"},
      {Integrator::Leapfrog, DefaultTolerance, -1, Integrator::Leapfrog, DefaultTolerance, "leapfrog"},
      {Integrator::Adaptive, 1e-9L, -1, Integrator::Adaptive, 1e-9L, "adaptive, tolerance 1E-9"},
      {Integrator::Yoshida4, DefaultTolerance, 2, Integrator::Euler, DefaultTolerance,
       "yoshida4 (changed during the run)"},
      {Integrator::Adaptive, 1e-9L, 2, Integrator::Adaptive, 1e-12L,
       "adaptive, tolerance 1E-9 (changed during the run)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    WorldState w = test::MakeWorld({{6, 0, 0, 0}, {9, 1, 0, 0}});
    RunRecord r;
    Stepper s(c.Start, c.Tolerance);
    r.Begin(w, Formula::P, s.Choice());
    for (int k = 0; k < 4; ++k) {
      // Chosen before BeforeStep, so the record gets the choice that this step runs with, not the
      // one before it.
      if (k == c.ChangeAt) s.Choose(c.Then, c.ThenTolerance);
      r.BeforeStep(w, Formula::P, s.Choice());
      RunOneStep(w, Formula::P, nullptr, s);
      r.AfterStep(w);
    }
    EXPECT_EQ(RecordMetadata(r, "", 1).Integrator, c.Expected);
  }
}

TEST(RecordMetadata, SaysWhereTheFormulaOrDtChangedDuringTheRun) {
  WorldState w = test::MakeWorld({{6, 0, 0, 0}, {9, 1, 0, 0}});
  w.TimeStep = 0.002L;
  // Recorded moves the world it is given, so the unchanged run works on a copy and both runs start
  // alike.
  WorldState same = w;
  const RunMetadata plain = RecordMetadata(Recorded(same, Formula::Zero, 4), "", 1);
  EXPECT_EQ(plain.Formula, "zero");
  EXPECT_EQ(plain.TimeStep, "0.002");
  // dt goes from 0.002 to 0.004 before the third step. The text keeps the value of the start and
  // adds the note, while the formula, E throughout, gets none.
  const RunMetadata changed = RecordMetadata(Recorded(w, Formula::E, 4, 2), "", 1);
  EXPECT_EQ(changed.Formula, "E");
  EXPECT_EQ(changed.TimeStep, "0.002 (changed during the run)");
}

TEST(PlotDataCsv, EachSamplesStepTimeAndEveryQuantitysFirstLowestAndHighest) {
  // Room for two samples only, so four steps must be merged in pairs.
  RunSamples samples(2);
  WorldState w = test::MakeWorld({{6, 0, 0, 0}, {9, 1, 0, 0}});
  // With one pondon at 0 and the other at distance d the spread is d / 2: 2 and 1 in the first
  // bucket, 1.5 and 2.5 in the second.
  const Real distances[] = {4, 2, 3, 5};  // the second bucket falls, then rises
  for (int k = 0; k < 4; ++k) {
    w.PosX[9] = distances[k];
    // Quarters are exact in binary, so the times print as 0 and 0.5 with no rounding digits.
    w.SimulatedTime = static_cast<Real>(k) / 4;
    // The formula changes exactly between the buckets: steps 10 and 11 are under SE, 12 and 13
    // under E, so no sample mixes the two.
    samples.Add(10 + k, w, k < 2 ? Formula::SE : Formula::E);
  }
  ASSERT_EQ(samples.StepsPerSample(), 2);
  const std::vector<std::string> lines = Lines(PlotDataCsv(samples, "# source: x.zel\n"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "# source: x.zel");
  EXPECT_EQ(lines[1], "# one sample covers 2 step(s)");
  EXPECT_EQ(lines[2].rfind("step,t,spread,spread_lowest,spread_highest,smallest_distance,", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find(",energy,energy_lowest,energy_highest"), std::string::npos);
  // Step 10 at t 0: spread 2 (lowest 1 at step 11, highest 2); step 12 at t 0.5: 1.5, 1.5, 2.5.
  EXPECT_EQ(lines[3].rfind("10,0,2,1,2,", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("12,0.5,1.5,1.5,2.5,", 0), 0u) << lines[4];
  // No energy under SE: empty cells; under E a number. The energy's error
  // is against the first sample's, under SE: none in either.
  const auto cells = [](const std::string& line) {
    // Starts with one cell and adds one at each comma, so empty cells count, also one after a last
    // comma.
    std::vector<std::string> out(1);
    for (const char c : line) {
      if (c == ',')
        out.emplace_back();
      else
        out.back().push_back(c);
    }
    return out;
  };
  const std::vector<std::string> header = cells(lines[2]), se = cells(lines[3]), e = cells(lines[4]);
  const auto column = [&](const char* name) {
    // A name that is not in the header gives the header's size, an index past the end, so the
    // names asked for must be real columns.
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  // Column positions are looked up in the header and used on both rows, so the sizes must agree
  // before any cell is read.
  ASSERT_EQ(se.size(), header.size());
  ASSERT_EQ(e.size(), header.size());
  for (const char* name : {"energy", "energy_lowest", "energy_highest"}) EXPECT_EQ(se[column(name)], "") << name;
  EXPECT_NE(e[column("energy")], "");
  EXPECT_EQ(e[column("energy_error")], "");
  // The positions were set by hand and every velocity is 0, so the momentum is the same in both
  // samples.
  EXPECT_EQ(se[column("momentum_change")], "0");  // nothing moves: no change
}

TEST(ExportFileName, TheConfigurationsNameWithWhatTheExportHolds) {
  struct Case {
    // A path, an empty text when there is no file, or a title that is no path.
    const char* Current;
    const char* Tail;
    const char* Suffix;
    const char* Name;
  };
  // Only the last extension goes, so bound.pair.zel keeps its inner dot, and a dot in the folder's
  // name is not taken for one. Without a file, or under EasySquareTitle, the name starts with
  // corvanta.
  const Case cases[] = {
      {"/home/pat/zelons/ring.zel", "-run", "csv", "ring-run.csv"},
      {"/home/pat/zelons/ring.zel", "-plot", "png", "ring-plot.png"},
      {"/home/pat/zelons/ring.zel", "", "png", "ring.png"},
      {"/a.b/bound.pair.zel", "-run", "csv", "bound.pair-run.csv"},
      {"/a.b/noext", "-run", "csv", "noext-run.csv"},
      {"", "-run", "csv", "corvanta-run.csv"},
      {EasySquareTitle, "-run", "csv", "corvanta-run.csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExportFileName(c.Current, c.Tail, c.Suffix), c.Name) << c.Current;
}

}  // namespace
}  // namespace corvanta
