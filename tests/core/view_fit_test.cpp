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

struct FitCase {
  const char* Name;
  std::vector<TestPondon> Pondons;
  Angles Turn;
  bool HasExtent;  // the pondons span some width or height on the screen
};

std::vector<TestPondon> OnALine(int count) {
  std::vector<TestPondon> line;
  for (int i = 1; i <= count; ++i) line.push_back({i, i * 0.25L - 3, 0.1L * i, -0.05L * i});
  return line;
}

const FitCase kFits[] = {
    {"one pondon", {{7, 3, -2, 5}}, {}, false},
    {"two far apart", {{1, -40, 0, 3}, {30, 55, 2, -9}}, {}, true},
    {"48 on a line", OnALine(48), {}, true},
    {"all at one point", {{2, 0.5L, 0.5L, 0.5L}, {9, 0.5L, 0.5L, 0.5L}, {40, 0.5L, 0.5L, 0.5L}}, {}, false},
    {"a turned scene", {{1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 0, 1}, {12, -1, -1, -1}}, {0.7L, -0.3L, 1.1L}, true},
    {"tiny extent", {{4, 1e-9L, 0, 0}, {5, -1e-9L, 0, 2e-9L}}, {}, true},
};

TEST(FitView, EveryLivePondonLiesInsideThePictureLessTheMargin) {
  constexpr int W = 596, H = 203, Margin = 8;
  for (const FitCase& c : kFits) {
    SCOPED_TRACE(c.Name);
    WorldState w = test::MakeWorld(c.Pondons);
    w.SceneAngles = c.Turn;
    w.Scale = 120;
    w.CentreX = 302;  // half the outer width, not the picture's middle
    w.CentreY = 102;
    w.ShiftX = 1000;
    w.ShiftY = -50;
    FitView(w, W, H, Margin);
    SlotArray<FlagByte> drawable{};
    ProjectScene(w, drawable);
    int left = W, right = -1, top = H, bottom = -1;
    for (const TestPondon& p : c.Pondons) {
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
    EXPECT_LE(std::abs((top + bottom) - (H - 1)), 2);
    if (c.HasExtent) {
      const bool fillsWidth = right - left >= W - 2 * Margin - 4;
      const bool fillsHeight = bottom - top >= H - 2 * Margin - 4;
      EXPECT_TRUE(fillsWidth || fillsHeight) << left << ".." << right << " x " << top << ".." << bottom;
      EXPECT_GT(w.Scale, 0);
    } else {
      EXPECT_EQ(w.Scale, 120);  // nothing to size by
    }
  }
}

TEST(FitView, NothingChangesWithoutLivePondonsOrRoom) {
  WorldState empty = test::MakeWorld({});
  empty.Scale = 77;
  empty.ShiftX = 5;
  FitView(empty, 596, 203, 8);
  EXPECT_EQ(empty.Scale, 77);
  EXPECT_EQ(empty.ShiftX, 5);

  WorldState cramped = test::MakeWorld({{1, 0, 0, 0}, {2, 1, 0, 0}});
  cramped.Scale = 77;
  FitView(cramped, 10, 10, 8);
  EXPECT_EQ(cramped.Scale, 77);
}

}  // namespace
}  // namespace corvanta
