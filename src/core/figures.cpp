/*
 * Fills a world's figure arrays with one of two built-in sets and supplies the spiral's line list.
 * BuildFigure zeroes the arrays, then goes by the mode: the spiral is grown point by point from a
 * table of faces, while the square's corners also become the positions of four resting pondons.
 * The lines come from the same table at compile time, so points and lines share one description of
 * the faces.
 */
#include "core/figures.h"

#include <cmath>
#include <iterator>
#include <numbers>
#include <utility>

namespace corvanta {
namespace {

// Point N (4..19) stands on the face (A, B, C). From point 6 on it is the
// vertex D of the tetrahedron on that face reflected through the face's
// centroid; points 4 and 5 are placed directly (D = 0).
struct SpiralFace {
  int N, A, B, C, D;
};
// The corners and D of a row are numbered below its N, so a single pass in this order finds them
// already placed.
constexpr SpiralFace SpiralFaces[] = {
    {4, 1, 2, 3, 0},      {5, 1, 2, 3, 0},      {6, 1, 2, 5, 3},      {7, 1, 2, 6, 5},
    {8, 2, 6, 7, 1},      {9, 2, 6, 8, 7},      {10, 2, 8, 9, 6},     {11, 2, 8, 10, 9},
    {12, 2, 10, 11, 8},   {13, 2, 10, 12, 11},  {14, 10, 12, 13, 2},  {15, 10, 12, 14, 13},
    {16, 10, 14, 15, 12}, {17, 10, 14, 16, 15}, {18, 10, 16, 17, 14}, {19, 10, 16, 18, 17},
};
// Sixteen rows of three lines plus the triangle's three fill the 51 entries of SpiralLineCount
// exactly; a missing row would leave zeroed lines at the end.
static_assert(std::size(SpiralFaces) == SpiralPointCount - 3);

// Matches one direction only, which is enough because lines run from a face's corner to its
// higher-numbered point, as in 2 to 10.
constexpr bool OnSpine(int from, int to) {
  return (from == 1 && to == 2) || (from == 2 && to == 10) || (from == 10 && to == 16);
}

struct SpiralLineTable {
  FigureLine Lines[SpiralLineCount];
};

constexpr SpiralLineTable MakeSpiralLines() {
  SpiralLineTable t{};
  int k = 0;
  for (const auto& [from, to] : {std::pair{1, 2}, std::pair{2, 3}, std::pair{3, 1}})
    t.Lines[k++] = {from, to, OnSpine(from, to)};
  for (const SpiralFace& f : SpiralFaces)
    for (int corner : {f.A, f.B, f.C}) t.Lines[k++] = {corner, f.N, OnSpine(corner, f.N)};
  return t;
}

constexpr SpiralLineTable SpiralLineList = MakeSpiralLines();

Point3 FigPoint(const WorldState& w, int k) { return {w.FigX[k], w.FigY[k], w.FigZ[k]}; }

void SetFigPoint(WorldState& w, int k, Real x, Real y, Real z) {
  w.FigX[k] = x;
  w.FigY[k] = y;
  w.FigZ[k] = z;
}

void BuildSpiral(WorldState& w) {
  const Real third = std::numbers::pi_v<Real> / 3.0L;
  const Real r = 0.5L / std::sin(third);
  const Real h = std::sqrt(1.0L - 0.5L * 0.5L);
  const Real d = std::sqrt(h * h - 0.5L * 0.5L);
  // With h about 0.866 and r about 0.577 this is 0.5, which makes g below (0.5 * C + m) / 1.5, the
  // centroid of the face.
  const Real lambda = (h - r) / r;

  SetFigPoint(w, 1, 0, 0, 0);
  SetFigPoint(w, 2, 1, 0, 0);
  SetFigPoint(w, 3, 0.5L, 0, h);
  SetFigPoint(w, 4, 0.5L, d, h - r);
  SetFigPoint(w, 5, 0.5L, -d, h - r);

  for (const SpiralFace& s : SpiralFaces) {
    if (s.D == 0) continue;  // placed above
    const Point3 m = DivideSegment(1, FigPoint(w, s.B), FigPoint(w, s.A));
    const Point3 g = DivideSegment(static_cast<double>(lambda), FigPoint(w, s.C), m);
    const Point3 opposite = FigPoint(w, s.D);
    SetFigPoint(w, s.N, 2 * g.X - opposite.X, 2 * g.Y - opposite.Y, 2 * g.Z - opposite.Z);
  }
}

void BuildEasySquare(WorldState& w) {
  const Real v = 0.212L;
  SetFigPoint(w, 1, v, v, -v);
  SetFigPoint(w, 2, v, v, v);
  SetFigPoint(w, 3, -v, v, v);
  SetFigPoint(w, 4, -v, v, -v);
  for (int i = 1; i <= 4; ++i) {
    w.Present[i] = 1;
    w.ParamA[i] = 5.0L;
    w.ParamB[i] = 1.5L;
    w.VelV[i] = 0;
    w.VelU[i] = 0;
    w.VelW[i] = 0;
    w.PosX[i] = w.FigX[i];
    w.PosY[i] = w.FigY[i];
    w.PosZ[i] = w.FigZ[i];
    SyncSlotCopies(w, i);
  }
}

}  // namespace

bool NamesAFile(const std::string& name) {
  return !name.empty() && name != SpiralTitle && name != BuiltInSetTitle && name != EasySquareTitle;
}

std::span<const FigureLine, SpiralLineCount> SpiralLines() { return SpiralLineList.Lines; }

// The ratio weighs P: 1 gives the midpoint, 0.5 the point a third of the way from Q to P. At -1
// the divisor is zero.
Point3 DivideSegment(double ratio, const Point3& p, const Point3& q) {
  const Real k = ratio;
  return {(k * p.X + q.X) / (k + 1), (k * p.Y + q.Y) / (k + 1), (k * p.Z + q.Z) / (k + 1)};
}

void BuildFigure(WorldState& w) {
  for (int k = 1; k <= MaxPondons; ++k) SetFigPoint(w, k, 0, 0, 0);
  if (!w.FigureMode) {
    BuildEasySquare(w);
    return;
  }
  if (w.FigureKind != BuiltInFigure::Spiral) return;
  BuildSpiral(w);
}

}  // namespace corvanta
