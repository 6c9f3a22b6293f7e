// The Plot page's layout without a window: the legend wraps inside the
// width and keeps clear of the corner, the axes' labels stay inside the
// plot and off each other, and the one mapping puts a curve's lowest and
// highest value and the run's first and last step on the area's edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/plot_layout.h"
#include "support/fixed_width_text.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

using test::FixedWidthText;

// Steps 0 to `steps` of two pondons drifting apart at speed 1 from 1 apart.
RunSamples Drift(std::int64_t steps, std::size_t capacity = 600) {
  RunSamples samples(capacity);
  WorldState w = test::MakeWorld({{6, 0, 0, 0}, {7, 1, 0, 0, 1}});
  for (std::int64_t k = 0; k <= steps; ++k) {
    w.PosX[7] = 1 + static_cast<Real>(k);
    samples.Add(k, w, Formula::Zero);
  }
  return samples;
}

bool Overlap(const PlotRect& a, const PlotRect& b) {
  return a.Left < b.Right() && b.Left < a.Right() && a.Top < b.Bottom() && b.Top < a.Bottom();
}

bool Inside(const PlotRect& inner, double width, double height) {
  return inner.Left >= 0 && inner.Top >= 0 && inner.Right() <= width && inner.Bottom() <= height;
}

TEST(PlotLayout, TheMappingPutsTheRangeAndTheRunOnTheAreasEdges) {
  const RunSamples samples = Drift(40);
  const PlotLayout l(samples, PlotChoice::AtStart(), 400, 200, FixedWidthText());
  const PlotRect& a = l.Area();
  ASSERT_EQ(l.Curves().size(), 3u);
  ASSERT_EQ(l.Curves()[1].Curve, PlotSmallestDistance);
  const std::vector<PlotPoint> line = l.Line(1);
  ASSERT_EQ(line.size(), 41u);
  EXPECT_DOUBLE_EQ(line.front().X, a.Left);
  EXPECT_DOUBLE_EQ(line.back().X, a.Right());
  EXPECT_DOUBLE_EQ(line.front().Y, a.Bottom());  // distance 1, the lowest
  EXPECT_DOUBLE_EQ(line.back().Y, a.Top);        // distance 41, the highest
  EXPECT_DOUBLE_EQ(line[20].X, (a.Left + a.Right()) / 2);
  EXPECT_DOUBLE_EQ(line[20].Y, (a.Top + a.Bottom()) / 2);
  // A flat curve (the sum of v², 1 throughout) lies in the middle, not on an edge.
  const std::vector<PlotPoint> flat = l.Line(2);
  ASSERT_FALSE(flat.empty());
  EXPECT_NEAR(flat.front().Y, (a.Top + a.Bottom()) / 2, 1e-6);
  // The value ticks lie where the mapping puts their values.
  for (const PlotAxis& axis : l.ValueAxes()) {
    const std::size_t n = axis.Left ? 0 : 1;
    for (const PlotTick& t : axis.Ticks) {
      EXPECT_GE(t.Pixel, a.Top - 1e-9);
      EXPECT_LE(t.Pixel, a.Bottom() + 1e-9);
    }
    ASSERT_GE(axis.Ticks.size(), 2u);
    ASSERT_FALSE(axis.Ticks[1].Label.empty());
    const double spacing = std::stod(axis.Ticks[1].Label) - std::stod(axis.Ticks[0].Label);
    const double range = l.Curves()[n].High - l.Curves()[n].Low;
    EXPECT_NEAR(axis.Ticks[0].Pixel - axis.Ticks[1].Pixel, a.Height * spacing / range, 1e-6);
  }
}

TEST(PlotLayout, TextStaysInsideThePlotAndOffEachOther) {
  struct Case {
    int Width, Height;
    std::int64_t Steps;
    std::size_t Capacity;
  };
  const Case cases[] = {{341, 101, 3, 600}, {341, 101, 40, 600}, {900, 560, 100000, 64}, {220, 130, 12345, 16},
                        {1400, 700, 7, 600}};
  const PlotPoint corner{50, 18};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " " + std::to_string(c.Steps));
    const RunSamples samples = Drift(c.Steps, c.Capacity);
    PlotChoice choice = PlotChoice::AtStart();
    choice.Shown[PlotMomentumX] = true;  // a third and a fourth curve, their ranges in the legend
    choice.Shown[PlotEnergy] = true;
    const PlotLayout l(samples, choice, c.Width, c.Height, FixedWidthText(), corner);
    const PlotRect cornerBox{c.Width - corner.X, 0, corner.X, corner.Y};
    std::vector<PlotRect> texts;
    std::vector<std::string> names;
    for (const PlotLegendItem& item : l.Legend()) {
      SCOPED_TRACE(item.Text);
      EXPECT_EQ(item.TextBox.Width, FixedWidthText().Width(item.Text));
      EXPECT_LE(item.Box.Top + item.Box.Height, l.Area().Top);
      EXPECT_FALSE(Overlap(item.Box, cornerBox));
      // Wider than the room only where one item takes a line alone.
      if (item.Box.Left > 2) {
        EXPECT_LE(item.Box.Right(), c.Width);
      }
      texts.push_back(item.Box);
      names.push_back(item.Text);
    }
    // Every item where the legend has room for them all (else the last are left out).
    ASSERT_FALSE(l.Legend().empty());
    if (l.Legend().size() == l.Curves().size() + 1) {
      EXPECT_NE(l.Legend().back().Text.find("one sample covers " + std::to_string(samples.StepsPerSample())),
                std::string::npos);
    }
    EXPECT_GE(l.Area().Height, 2 * 12);
    const auto& ticks = l.Horizontal().Ticks;
    ASSERT_GE(ticks.size(), 2u);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
      SCOPED_TRACE(ticks[k].Label);
      EXPECT_TRUE(Inside(ticks[k].LabelBox, c.Width, c.Height))
          << ticks[k].LabelBox.Left << "," << ticks[k].LabelBox.Top << " " << ticks[k].LabelBox.Width;
      EXPECT_GE(ticks[k].Pixel, l.Area().Left);
      EXPECT_LE(ticks[k].Pixel, l.Area().Right() + 1e-9);
      EXPECT_EQ(std::stod(ticks[k].Label), std::round(std::stod(ticks[k].Label)));  // whole steps
      texts.push_back(ticks[k].LabelBox);
      names.push_back(ticks[k].Label);
    }
    ASSERT_EQ(l.ValueAxes().size(), 2u);
    for (const PlotAxis& axis : l.ValueAxes()) {
      int labels = 0;
      for (const PlotTick& t : axis.Ticks) {
        SCOPED_TRACE(t.Label);
        if (t.Label.empty()) continue;  // no room for it
        ++labels;
        EXPECT_TRUE(axis.Left ? t.LabelBox.Right() <= l.Area().Left : t.LabelBox.Left >= l.Area().Right());
        EXPECT_GE(t.LabelBox.Left, 0);
        EXPECT_LE(t.LabelBox.Right(), c.Width);
        texts.push_back(t.LabelBox);
        names.push_back(t.Label);
      }
      EXPECT_GE(labels, 1);
      if (!axis.Note.empty()) {
        texts.push_back(axis.NoteBox);
        names.push_back(axis.Note);
      }
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(texts[i], texts[j])) << names[i] << " | " << names[j];
  }
}

// Against t the samples lie by their times, however dt changed; the axis's
// labels are no whole steps then.
TEST(PlotLayout, AgainstTTheSamplesLieByTheirTimes) {
  RunSamples samples;
  WorldState w = test::MakeWorld({{6, 0, 0, 0}, {7, 1, 0, 0, 1}});
  for (std::int64_t k = 0; k <= 20; ++k) {
    w.SimulatedTime = k <= 10 ? static_cast<Real>(k) / 10 : 1 + static_cast<Real>(k - 10) * 0.3L;
    w.PosX[7] = 1 + static_cast<Real>(k);
    samples.Add(100 + k, w, Formula::Zero);
  }
  PlotChoice choice = PlotChoice::AtStart();
  choice.Horizontal = PlotHorizontal::Time;
  const PlotLayout l(samples, choice, 600, 300, FixedWidthText());
  const PlotRect& a = l.Area();
  const auto& s = samples.Samples();
  EXPECT_DOUBLE_EQ(l.X(s[0]), a.Left);
  EXPECT_DOUBLE_EQ(l.X(s[20]), a.Right());
  EXPECT_NEAR(l.X(s[10]), a.Left + a.Width * 1 / 4, 1e-9);  // t = 1 of 4
  EXPECT_NEAR(l.X(s[15]), a.Left + a.Width * 2.5 / 4, 1e-9);
  bool fraction = false;
  for (const PlotTick& t : l.Horizontal().Ticks) {
    const double value = std::stod(t.Label);
    EXPECT_NEAR(t.Pixel, a.Left + a.Width * value / 4, 1e-9) << t.Label;
    fraction = fraction || value != std::round(value);
  }
  EXPECT_TRUE(fraction);
  EXPECT_EQ(l.Legend().back().Text.rfind("t [T]", 0), 0u) << l.Legend().back().Text;
  // Against the step, the same samples lie evenly, from step 100.
  const PlotLayout byStep(samples, PlotChoice::AtStart(), 600, 300, FixedWidthText());
  EXPECT_NEAR(byStep.X(s[10]), byStep.Area().Left + byStep.Area().Width / 2, 1e-9);
  EXPECT_EQ(byStep.Horizontal().Ticks.front().Label, "100");
  EXPECT_EQ(byStep.Legend().back().Text.rfind("step", 0), 0u);
}

// Curves drawn on each other: the first of each group solid, the others
// dashed each in its own place, and the legend names the one they lie on.
TEST(PlotLayout, CurvesOnEachOtherAreDashedAndTheLegendSaysSo) {
  const RunSamples samples = Drift(40);
  PlotChoice choice = PlotChoice::AtStart();
  choice.Shown[PlotMomentumX] = true;        // 1 throughout, as the sum of v²
  choice.Shown[PlotAngularMomentum] = true;  // 0 throughout: along x only
  choice.Shown[PlotMomentumY] = false;
  const PlotLayout l(samples, choice, 900, 400, FixedWidthText());
  ASSERT_EQ(l.Curves().size(), 5u);
  struct Want {
    int Curve, LiesOn, Rank, Group;
  };
  // Spread and distance both grow evenly; the three flat ones lie in the middle.
  const Want want[] = {{PlotSpread, -1, 0, 2},
                       {PlotSmallestDistance, PlotSpread, 1, 2},
                       {PlotVelocitySquares, -1, 0, 3},
                       {PlotMomentumX, PlotVelocitySquares, 1, 3},
                       {PlotAngularMomentum, PlotVelocitySquares, 2, 3}};
  for (std::size_t n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    const PlotCurveLayout& c = l.Curves()[n];
    EXPECT_EQ(c.Curve, want[n].Curve);
    EXPECT_EQ(c.LiesOn, want[n].LiesOn);
    EXPECT_EQ(c.DashRank, want[n].Rank);
    EXPECT_EQ(c.GroupSize, want[n].Group);
    const bool dashed = l.Legend()[n].Text.find("dashed, on ") != std::string::npos;
    EXPECT_EQ(dashed, want[n].LiesOn >= 0) << l.Legend()[n].Text;
  }
  EXPECT_NE(l.Legend()[1].Text.find("dashed, on spread"), std::string::npos);
  // A curve a little apart from the other is its own.
  RunSamples bent;
  WorldState w = test::MakeWorld({{6, 0, 0, 0}, {7, 1, 0, 0, 1}});
  for (std::int64_t k = 0; k <= 40; ++k) {
    w.PosX[7] = 1 + static_cast<Real>(k);
    w.VelU[7] = k == 20 ? 1 : 0;  // the sum of v² 2 at one step, the x momentum 1 throughout
    bent.Add(k, w, Formula::Zero);
  }
  const PlotLayout apart(bent, choice, 900, 400, FixedWidthText());
  ASSERT_EQ(apart.Curves()[3].Curve, PlotMomentumX);
  EXPECT_EQ(apart.Curves()[3].LiesOn, -1);
  EXPECT_EQ(apart.Curves()[3].GroupSize, 1);
  EXPECT_EQ(apart.Curves()[4].LiesOn, PlotVelocitySquares);  // |r × v| bumps with v² at that step
}

// A third curve's range in the legend: as many digits as tell its ends apart.
TEST(PlotLayout, TheLegendsRangeTellsItsEndsApart) {
  RunSamples samples;
  WorldState w = test::MakeWorld({{6, 0, 0, 0}, {7, 1000, 0, 0, 0, 1}});
  for (std::int64_t k = 0; k <= 40; ++k) {
    w.PosX[7] = 1000 + static_cast<Real>(k) * 1e-4L;  // |r x v| from 1000 to 1000.004
    samples.Add(k, w, Formula::Zero);
  }
  PlotChoice choice{};
  choice.Shown[PlotSmallestDistance] = choice.Shown[PlotVelocitySquares] = choice.Shown[PlotAngularMomentum] = true;
  const PlotLayout l(samples, choice, 900, 300, FixedWidthText());
  ASSERT_EQ(l.Curves()[2].Curve, PlotAngularMomentum);
  EXPECT_NE(l.Legend()[2].Text.find("1000 \u2026 1000.004"), std::string::npos) << l.Legend()[2].Text;
}

TEST(PlotLayout, NoSamplesNoValueAxesAndTheLegendSaysWhy) {
  const RunSamples none;
  PlotChoice choice = PlotChoice::AtStart();
  choice.Shown[PlotEnergy] = true;
  const PlotLayout l(none, choice, 341, 140, FixedWidthText());
  EXPECT_TRUE(l.ValueAxes().empty());
  ASSERT_EQ(l.Legend().size(), 5u);
  EXPECT_NE(l.Legend()[0].Text.find("(none yet)"), std::string::npos);
  EXPECT_NE(l.Legend()[3].Text.find("under E and P"), std::string::npos);
  EXPECT_TRUE(l.Line(0).empty());
  EXPECT_GT(l.Area().Width, 0);
  EXPECT_GT(l.Area().Height, 0);
}

}  // namespace
}  // namespace corvanta
