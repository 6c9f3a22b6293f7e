// Fit to window: every live pondon inside the picture less the margin, the
// picture used, for a table of worlds.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/slot_array.h"
#include "core/view.h"
#include "core/view_fit.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

using test::TestPondon;

// One world and what to expect of it. HasExtent can't be read off the pondon count: three pondons
// at one point have none, just like a single one.
struct FitCase {
  const char* Name;
  std::vector<TestPondon> Pondons;
  Angles Turn;
  bool HasExtent;  // the pondons span some width or height on the screen
};

// Fills slots 1 to count and works out each position from the slot number: slot 12 sits at x = 0,
// y = 1.2, z = -0.6, so a count of 48 puts pondons on both sides of zero.
std::vector<TestPondon> OnALine(int count) {
  std::vector<TestPondon> line;
  for (int i = 1; i <= count; ++i) line.push_back({i, i * 0.25L - 3, 0.1L * i, -0.05L * i});
  return line;
}

// The slot numbers have gaps, so a loop over the first few slots would miss pondons. In the tiny
// case the extent is 2e-9 on both screen axes; a unit is Scale / 2 pixels, so filling 186 free
// rows takes a Scale of about 1.9e11.
const FitCase kFits[] = {
    {"one pondon", {{7, 3, -2, 5}}, {}, false},
    {"two far apart", {{1, -40, 0, 3}, {30, 55, 2, -9}}, {}, true},
    {"48 on a line", OnALine(48), {}, true},
    {"all at one point", {{2, 0.5L, 0.5L, 0.5L}, {9, 0.5L, 0.5L, 0.5L}, {40, 0.5L, 0.5L, 0.5L}}, {}, false},
    {"a turned scene", {{1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 0, 1}, {12, -1, -1, -1}}, {0.7L, -0.3L, 1.1L}, true},
    {"tiny extent", {{4, 1e-9L, 0, 0}, {5, -1e-9L, 0, 2e-9L}}, {}, true},
};

// Judges the fit by the pixels ProjectScene stores, not by Scale and the shifts, so the rounding
// to whole pixels is tested too.
TEST(FitView, EveryLivePondonLiesInsideThePictureLessTheMargin) {
  constexpr int W = 596, H = 203, Margin = 8;
  for (const FitCase& c : kFits) {
    SCOPED_TRACE(c.Name);
    WorldState w = test::MakeWorld(c.Pondons);
    w.SceneAngles = c.Turn;
    w.Scale = 120;
    w.CentreX = 302;  // half the outer width, not the picture's middle
    w.CentreY = 102;
    // The old shifts must not leak into the result: a fit that added to them would land 1000
    // pixels to the right, outside a picture 596 wide.
    w.ShiftX = 1000;
    w.ShiftY = -50;
    FitView(w, W, H, Margin);
    SlotArray<FlagByte> drawable{};
    ProjectScene(w, drawable);
    // Start values beyond the opposite edges, so the first pondon inside the picture replaces all
    // four.
    int left = W, right = -1, top = H, bottom = -1;
    for (const TestPondon& p : c.Pondons) {
      // Comes before the bounds because ProjectScene leaves the screen position of a slot it can't
      // draw as it was; the checks below would then read old numbers.
      ASSERT_EQ(drawable[p.Slot], 1);
      const int x = w.ScreenX[p.Slot], y = w.ScreenY[p.Slot];
      EXPECT_GE(x, Margin);
      EXPECT_LE(x, W - 1 - Margin);
      EXPECT_GE(y, Margin);
      EXPECT_LE(y, H - 1 - Margin);
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    // The pondons' box is centred and, where they have an extent, as large
    // as the room allows on one axis.
    EXPECT_LE(std::abs((left + right) - (W - 1)), 2);
    // The sum is twice the middle, so a difference of 2 means one pixel. Rows 8 to 194 are the
    // free room and add up to 202, which is H - 1.
    EXPECT_LE(std::abs((top + bottom) - (H - 1)), 2);
    if (c.HasExtent) {
      // Both axes share one Scale, so filling one of them is enough. The free columns 8 to 587
      // span 579, and the limit of 576 leaves 3 pixels for rounding.
      const bool fillsWidth = right - left >= W - 2 * Margin - 4;
      const bool fillsHeight = bottom - top >= H - 2 * Margin - 4;
      EXPECT_TRUE(fillsWidth || fillsHeight) << left << ".." << right << " x " << top << ".." << bottom;
      EXPECT_GT(w.Scale, 0);
    } else {
      EXPECT_EQ(w.Scale, 120);  // nothing to size by
    }
  }
}

// The window's Fit: a tenth of the picture free on every side, the box
// touching the margins of one axis.
TEST(FitView, ATenthOfThePictureFreeOnEverySide) {
  // Wide and tall pictures, so that either the height or the width can be the axis that limits the
  // scale.
  const int sizes[][2] = {{596, 203}, {1200, 700}, {300, 600}};
  for (const auto& size : sizes) {
    const int W = size[0], H = size[1];
    // Each axis has its own margin here, while FitView takes one for both. The division rounds
    // down: 596 gives 59, which leaves columns 59 to 536.
    const int mx = FitMarginOf(W), mz = FitMarginOf(H);
    EXPECT_EQ(mx, W / 10);
    for (const FitCase& c : kFits) {
      SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(W) + "x" + std::to_string(H));
      WorldState w = test::MakeWorld(c.Pondons);
      w.SceneAngles = c.Turn;
      w.Scale = 120;
      w.CentreX = W / 2 + 4;
      w.CentreY = H / 2;
      FitViewToBox(w, LiveSceneBox(w), W, H, mx, mz);
      SlotArray<FlagByte> drawable{};
      ProjectScene(w, drawable);
      int left = W, right = -1, top = H, bottom = -1;
      for (const TestPondon& p : c.Pondons) {
        left = std::min(left, w.ScreenX[p.Slot]);
        right = std::max(right, w.ScreenX[p.Slot]);
        top = std::min(top, w.ScreenY[p.Slot]);
        bottom = std::max(bottom, w.ScreenY[p.Slot]);
      }
      EXPECT_GE(left, mx);
      EXPECT_LE(right, W - 1 - mx);
      EXPECT_GE(top, mz);
      EXPECT_LE(bottom, H - 1 - mz);
      if (c.HasExtent) {
        EXPECT_TRUE(right - left >= W - 2 * mx - 4 || bottom - top >= H - 2 * mz - 4)
            << left << ".." << right << " x " << top << ".." << bottom;
      }
    }
  }
}

// Follow Centre: the live pondons' mean at the middle pixel, the scale kept.
TEST(CentreOnLivePondons, TheMeanAtThePicturesMiddle) {
  constexpr int W = 596, H = 203;
  for (const FitCase& c : kFits) {
    SCOPED_TRACE(c.Name);
    WorldState w = test::MakeWorld(c.Pondons);
    w.SceneAngles = c.Turn;
    // With a Scale of 2 one unit is one pixel, which keeps the sums below easy to follow.
    w.Scale = 2;
    w.CentreX = 302;
    w.CentreY = 102;
    w.ShiftX = 1000;
    CentreOnLivePondons(w, W, H);
    EXPECT_EQ(w.Scale, 2);
    const RotationMatrix m = MakeRotationMatrix(w.SceneAngles);
    Real x = 0, z = 0;
    for (const TestPondon& p : c.Pondons) {
      const Point3 q = RotatePoint(m, w.FigX[p.Slot], w.FigY[p.Slot], w.FigZ[p.Slot]);
      x += q.X / static_cast<Real>(c.Pondons.size());
      z += q.Z / static_cast<Real>(c.Pondons.size());
    }
    // Checked before rounding, as the middle may fall between two pixels: 595 / 2 is 297.5. For
    // the single pondon at x = 3 this needs 302 + 3 + ShiftX = 297.5, so ShiftX must become -7.5.
    EXPECT_NEAR(static_cast<double>(w.CentreX + x * w.Scale / 2 + w.ShiftX), (W - 1) / 2.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(w.CentreY + z * w.Scale / 2 + w.ShiftY), (H - 1) / 2.0, 1e-9);
  }
  // Without live pondons there is no mean to take, so the shift has to stay as it was.
  WorldState empty = test::MakeWorld({});
  empty.ShiftX = 5;
  CentreOnLivePondons(empty, W, H);
  EXPECT_EQ(empty.ShiftX, 5);
}

TEST(FitView, NothingChangesWithoutLivePondonsOrRoom) {
  WorldState empty = test::MakeWorld({});
  empty.Scale = 77;
  empty.ShiftX = 5;
  FitView(empty, 596, 203, 8);
  EXPECT_EQ(empty.Scale, 77);
  EXPECT_EQ(empty.ShiftX, 5);

  // These two pondons do have an extent, so only the lack of room can stop the fit: 10 - 1 - 2 * 8
  // is -7 pixels.
  WorldState cramped = test::MakeWorld({{1, 0, 0, 0}, {2, 1, 0, 0}});
  cramped.Scale = 77;
  FitView(cramped, 10, 10, 8);
  EXPECT_EQ(cramped.Scale, 77);
}

}  // namespace
}  // namespace corvanta
