// The Plot page's drift curves: the energy's relative error and the change
// of sum v and sum r x v since the first sample, the note where the world
// does not conserve the quantity, and the log scale where a drift spans
// decades.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/integrators/stepper.h"
#include "core/plot_layout.h"
#include "core/run_samples.h"
#include "core/run_step.h"
#include "support/fixed_width_text.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

using test::FixedWidthText;

// The samples of `steps` yoshida4 steps of the world under P (every step added).
RunSamples SampledRun(WorldState w, int steps) {
  RunSamples samples;
  Stepper s(Integrator::Yoshida4);
  samples.Add(w.StepCount, w, Formula::P);
  for (int k = 0; k < steps; ++k) {
    CountStep(w, s.Step(w, Formula::P, nullptr));
    samples.Add(w.StepCount, w, Formula::P);
  }
  return samples;
}

PlotChoice DriftCurves() {
  PlotChoice c;
  c.Shown[PlotEnergyError] = c.Shown[PlotMomentumChange] = c.Shown[PlotAngularMomentumChange] = true;
  return c;
}

std::string LegendOf(const PlotLayout& l, int curve) {
  for (const PlotLegendItem& item : l.Legend())
    if (item.Curve == curve) return item.Text;
  return "(no item)";
}

// The drift is measured from the first sample: 0 there, and at a later
// sample the change of the vector sums and the energy's relative error.
TEST(DriftCurves, AreTheChangesSinceTheFirstSample) {
  const WorldState start =
      test::MakeWorld({{3, 0, 0, 0, 0.2L}, {9, 2.2L, 0.5L, 0.4L, 0, -0.3L, 0}, {12, 1, -1.5L, 0, 0.1L, 0, 0.2L}}, 0.01L);
  WorldState w = start;
  const RunSamples samples = SampledRun(w, 40);
  ASSERT_EQ(samples.Samples().size(), 41u);
  const RunQuantities& first = samples.Samples().front().At;
  EXPECT_EQ(first.MomentumChange, 0);
  EXPECT_EQ(first.AngularMomentumChange, 0);
  EXPECT_EQ(first.EnergyError, 0);
  // The last sample against the same quantities measured afresh.
  Stepper s(Integrator::Yoshida4);
  for (int k = 0; k < 40; ++k) s.Step(w, Formula::P, nullptr);
  RunQuantities q0 = MeasureRun(start, Formula::P), q = MeasureRun(w, Formula::P);
  MeasureDrift(q0, q);
  const RunQuantities& last = samples.Samples().back().At;
  EXPECT_EQ(last.MomentumChange, q.MomentumChange);
  EXPECT_EQ(last.AngularMomentumChange, q.AngularMomentumChange);
  EXPECT_EQ(last.EnergyError, q.EnergyError);
  EXPECT_GT(last.MomentumChange, 0);  // slot 3 moves along x only: sum v changes
}

// "not conserved by this world" beside each drift curve the world does not
// conserve; a world that stops conserving during the run counts too.
TEST(DriftCurves, TheLegendSaysWhereTheWorldDoesNotConserveTheQuantity) {
  const std::string note = "not conserved by this world";
  struct Case {
    const char* Name;
    std::vector<test::TestPondon> Pondons;
    bool EnergyNote, MomentumNote;
  };
  const Case cases[] = {
      {"equal A and B, no slot 1 to 5", {{6, 0, 0, 0, 0, 0.3L}, {9, 2.2L, 0, 0.4L, 0, -0.3L}}, false, false},
      {"unequal B", {{6, 0, 0, 0, 0, 0.3L, 0, 1, 1}, {9, 2.2L, 0, 0.4L, 0, -0.3L, 0, 1, 1.5L}}, true, true},
      {"a live slot 3", {{3, 0, 0, 0, 0.2L}, {9, 2.2L, 0.5L, 0.4L, 0, -0.3L}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunSamples samples = SampledRun(test::MakeWorld(c.Pondons, 0.01L), 30);
    const PlotLayout l(samples, DriftCurves(), 900, 300, FixedWidthText());
    EXPECT_EQ(LegendOf(l, PlotEnergyError).find(note) != std::string::npos, c.EnergyNote) << LegendOf(l, PlotEnergyError);
    EXPECT_EQ(LegendOf(l, PlotMomentumChange).find(note) != std::string::npos, c.MomentumNote);
    EXPECT_EQ(LegendOf(l, PlotAngularMomentumChange).find(note) != std::string::npos, c.MomentumNote);
  }
  // Conserving at first, then a slot 2 is made live: from then on not.
  RunSamples samples;
  WorldState w = test::MakeWorld({{6, 0, 0, 0, 0, 0.3L}, {9, 2.2L, 0, 0.4L, 0, -0.3L}}, 0.01L);
  samples.Add(0, w, Formula::P);
  EXPECT_TRUE(samples.Conserved().Momentum);
  w.Present[2] = 1;
  w.ParamA[2] = w.ParamB[2] = 1;
  w.PosX[2] = 5;
  samples.Add(1, w, Formula::P);
  EXPECT_FALSE(samples.Conserved().Momentum);
  EXPECT_TRUE(samples.Conserved().Energy);
  w.Present[2] = 0;  // gone again: the run's curve still holds the law's change
  samples.Add(2, w, Formula::P);
  EXPECT_FALSE(samples.Conserved().Momentum);
  samples.Clear();
  EXPECT_TRUE(samples.Conserved().Momentum);  // a fresh start forgets it
}

// A drift that spans decades is drawn on a log scale: decade ticks, its
// smallest positive value at the bottom, 0 on the bottom too, its largest at
// the top; one that spans less stays linear.
TEST(DriftCurves, ADriftSpanningDecadesIsOnALogScale) {
  struct Case {
    Real Growth;  // the energy grows by this factor every step
    bool Log;
  };
  for (const Case c : {Case{10, true}, Case{1.01L, false}}) {
    SCOPED_TRACE(static_cast<double>(c.Growth));
    RunSamples samples;
    WorldState w = test::MakeWorld({{6, 0, 0, 0, 1}, {9, 30, 0, 0}}, 0.01L);
    // Under E the far pair's energy is nearly its kinetic 1/2 v^2: v sets the error.
    Real v = 1;
    for (int k = 0; k < 8; ++k) {
      w.VelV[6] = v;
      samples.Add(k, w, Formula::E);
      v *= 1 + 1e-9L * std::pow(c.Growth, static_cast<Real>(k));
    }
    PlotChoice choice;
    choice.Shown[PlotEnergyError] = true;
    const PlotLayout l(samples, choice, 600, 300, FixedWidthText());
    ASSERT_EQ(l.Curves().size(), 1u);
    const PlotCurveLayout& curve = l.Curves()[0];
    EXPECT_EQ(curve.Log, c.Log);
    const std::vector<PlotPoint> line = l.Line(0);
    ASSERT_EQ(line.size(), 8u);
    EXPECT_DOUBLE_EQ(line.front().Y, l.Area().Bottom());  // 0 at the first sample
    EXPECT_DOUBLE_EQ(line.back().Y, l.Area().Top);
    ASSERT_EQ(l.ValueAxes().size(), 1u);
    const std::vector<PlotTick>& ticks = l.ValueAxes()[0].Ticks;
    ASSERT_GE(ticks.size(), 2u);
    if (!c.Log) continue;
    EXPECT_EQ(curve.Low, static_cast<double>(samples.Samples()[1].At.EnergyError));
    for (const PlotTick& t : ticks) {
      if (t.Label.empty()) continue;
      ASSERT_EQ(t.Label.rfind("1e", 0), 0u) << t.Label;
      const double value = std::pow(10.0, std::stoi(t.Label.substr(2)));
      EXPECT_NEAR(l.Y(0, value), t.Pixel, 1e-9) << t.Label;  // a label names its decade
    }
    // The decades are evenly spaced on the axis.
    if (ticks.size() >= 3) {
      EXPECT_NEAR(ticks[1].Pixel - ticks[0].Pixel, ticks[2].Pixel - ticks[1].Pixel, 1e-9);
    }
    EXPECT_NE(LegendOf(l, PlotEnergyError).find("log"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvanta
