// The framing of a run's picture and the places of its numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "core/view.h"
#include "core/world_state.h"

namespace corvanta::picture {
namespace {

// Checks two pieces of geometry on a 200 by 100 picture. The first test sets the start view, asks
// HoldsExtent whether a box fits, lets FitPictureView adjust scale and shifts, and recomputes the
// pixels itself to see that the box is held, tight and centred. The second gives NumberCell a
// point with obstacles around it and expects one exact rectangle.
constexpr int Width = 200, Height = 100;

// Adds two opposite corners; equal corners give a box of zero size, which the one-point rows use.
// The second coordinate ends up in MinZ and MaxZ and grows downwards.
ViewBox ExtentOf(Real left, Real right, Real top, Real bottom) {
  ViewBox e;
  e.Add(left, top);
  e.Add(right, bottom);
  return e;
}

// Pixel span of a length in the view.
Real Pixels(const WorldState& w, Real length) { return length * w.Scale / 2; }

TEST(PictureView, KeepsTheStartViewWhenThePathsFitAndIsFittedToThemWhenNot) {
  // At the start view a length of 1 is 60 pixels; the centre is (100, 50),
  // and a point must stay PictureMargin (4) pixels inside.
  const struct {
    const char* What;
    ViewBox Extent;
    bool StartView;  // the window's view is kept
  } cases[] = {
      {"inside", ExtentOf(-1.5L, 1.5L, -0.7L, 0.7L), true},
      {"one point at the centre", ExtentOf(0, 0, 0, 0), true},
      {"down beyond the bottom", ExtentOf(-0.2L, 0.2L, 0, 3), false},
      {"wider than the picture", ExtentOf(-4, 4, -0.1L, 0.1L), false},
      {"small, off to the right", ExtentOf(3, 3.2L, -0.1L, 0.1L), false},
      {"one point far away", ExtentOf(1000, 1000, -50, -50), false},
      {"all of it far away and huge", ExtentOf(-1e9L, 1e9L, 1e6L, 3e6L), false},
  };
  for (const auto& c : cases) {
    WorldState w;
    SetPictureView(w, Width, Height);
    // At 60 pixels per unit, "inside" reaches 90 pixels either side of x = 100, so 10 to 190,
    // within 4 to 196. "down beyond the bottom" reaches 50 + 180 = 230, past 96, and must be
    // refitted.
    EXPECT_EQ(HoldsExtent(w, c.Extent, Width, Height), c.StartView) << c.What;
    FitPictureView(w, c.Extent, Width, Height);
    EXPECT_TRUE(HoldsExtent(w, c.Extent, Width, Height)) << c.What;
    if (c.StartView) {
      // Exact equality is meant: when the extent already fits, fitting must leave the view
      // untouched.
      EXPECT_EQ(w.Scale, StartScale) << c.What;
      EXPECT_EQ(w.ShiftX, 0) << c.What;
      EXPECT_EQ(w.ShiftY, 0) << c.What;
      continue;
    }
    // The extent fills the room along one axis to within two pixels; a
    // point keeps the start scale.
    const Real spanX = Pixels(w, c.Extent.MaxX - c.Extent.MinX);
    const Real spanZ = Pixels(w, c.Extent.MaxZ - c.Extent.MinZ);
    // The room is 192 by 92 pixels, and 188 or 88 is enough. For "wider than the picture", 8 units
    // across, that means a scale of at least 47.
    const bool tight = spanX >= Width - 2 * PictureMargin - 4 || spanZ >= Height - 2 * PictureMargin - 4;
    // A point spans 0 pixels at every scale, so the tight check could never pass for it.
    const bool point = spanX == 0 && spanZ == 0;
    EXPECT_TRUE(point ? w.Scale == StartScale : tight) << c.What << ": scale " << static_cast<double>(w.Scale);
    // Centred.
    const Real midX = w.CentreX + Pixels(w, c.Extent.MinX + c.Extent.MaxX) / 2 + w.ShiftX;
    // The pixels of the sum, halved, give the offset of the middle. For 0 to 3 at a scale of 60,
    // that is 45, so with the centre at 50 ShiftY has to be about -45.
    const Real midZ = w.CentreY + Pixels(w, c.Extent.MinZ + c.Extent.MaxZ) / 2 + w.ShiftY;
    EXPECT_NEAR(static_cast<double>(midX), Width / 2.0, 1.0) << c.What;
    EXPECT_NEAR(static_cast<double>(midZ), Height / 2.0, 1.0) << c.What;
  }
}

TEST(NumberCell, GoesRightAndBelowUnlessThatCoversAPointANumberOrTheEdge) {
  // QRect's right and bottom are inclusive, so the last pixel is (199, 99). From the corner point
  // (197, 97) a cell to the right would span 199 to 205 and one below 99 to 111; only left and
  // above stays inside.
  const QRect picture(0, 0, Width, Height);
  const QSize size(7, 13);
  const QPoint p(100, 50);
  // Each cell leaves a gap of 2 pixels to p: rightBelow starts at 102, and leftAbove covers 92 to
  // 98 across and 36 to 48 down.
  const QRect rightBelow(102, 52, 7, 13), rightAbove(102, 36, 7, 13), leftBelow(92, 52, 7, 13),
      leftAbove(92, 36, 7, 13);
  const struct {
    const char* What;
    QPoint Point;
    // Often includes the numbered point itself, which blocks no cell because of the gap.
    std::vector<QPoint> Points;
    std::vector<QRect> Placed;
    QRect Expected;
  } cases[] = {
      {"alone", p, {p}, {}, rightBelow},
      {"a point right and below", p, {p, {105, 60}}, {}, rightAbove},
      {"points right, below and above", p, {p, {105, 60}, {104, 40}}, {}, leftBelow},
      {"a point on each side but the last", p, {p, {105, 60}, {104, 40}, {95, 55}}, {}, leftAbove},
      {"a point on every side", p, {p, {105, 60}, {104, 40}, {95, 55}, {95, 45}}, {}, rightBelow},
      {"a number right and below", p, {p}, {QRect(104, 58, 7, 13)}, rightAbove},
      {"a number on every side, a point right and below", p, {p, {105, 60}},
       {QRect(102, 36, 7, 13), QRect(92, 52, 7, 13), QRect(92, 36, 7, 13)}, rightAbove},
      {"at the bottom right corner", QPoint(Width - 3, Height - 3), {}, {},
       QRect(Width - 3 - 2 - 6, Height - 3 - 2 - 12, 7, 13)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumberCell(c.Point, size, c.Points, c.Placed, picture), c.Expected) << c.What;
}

}  // namespace
}  // namespace corvanta::picture
