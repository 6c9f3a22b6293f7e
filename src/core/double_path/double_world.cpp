#include "core/double_path/double_world.h"

#include <cfloat>
#include <cmath>

#include "core/arithmetic_check.h"
#include "core/live_pondons.h"
#include "core/number_text.h"

namespace corvanta {

namespace {

const char* const RangeText =
    " does not fit a double (a double run takes numbers of magnitude 0 or from "
    "2.2250738585072014E-308 to 1.7976931348623157E+308, and smaller ones that are doubles exactly)";

// v rounded to double, or DoubleRangeError naming `what` and v.
double Fit(Real v, const std::string& what) {
  const double d = static_cast<double>(v);
  const bool fits = std::isfinite(v) && std::isfinite(d) && (std::fabs(d) >= DBL_MIN || static_cast<Real>(d) == v);
  if (!fits) throw DoubleRangeError(what + " = " + RealToText(v) + RangeText);
  return d;
}

}  // namespace

DoubleWorld ToDoubleWorld(const WorldState& w) {
  const ExceptionFlagKeeper keep;  // the conversions' inexact and underflow flags are nobody's
  DoubleWorld d;
  d.PondonCount = LastVisitedSlot(w);
  d.AnnOn = w.AnnOn;
  d.TimeStep = Fit(w.TimeStep, "the time step dt");
  if (w.AnnOn != 0) d.AnnDistance = Fit(w.AnnDistance, "the annihilation distance");
  for (const int i : LivePondons(w)) {
    const std::string slot = "slot " + std::to_string(i) + ": ";
    d.Present[i] = w.Present[i];
    d.X[i] = Fit(w.PosX[i], slot + "PosX");
    d.Y[i] = Fit(w.PosY[i], slot + "PosY");
    d.Z[i] = Fit(w.PosZ[i], slot + "PosZ");
    d.V[i] = Fit(w.VelV[i], slot + "VelV");
    d.U[i] = Fit(w.VelU[i], slot + "VelU");
    d.W[i] = Fit(w.VelW[i], slot + "VelW");
    d.A[i] = Fit(w.ParamA[i], slot + "A");
    d.B[i] = Fit(w.ParamB[i], slot + "B");
  }
  return d;
}

void FromDoubleWorld(const DoubleWorld& d, WorldState& w) {
  // Slots annihilated during the double run keep the values of their last
  // step, as in an 80-bit run.
  for (const int i : LivePondons(w)) {
    w.PosX[i] = w.NewX[i] = w.FigX[i] = d.X[i];
    w.PosY[i] = w.NewY[i] = w.FigY[i] = d.Y[i];
    w.PosZ[i] = w.NewZ[i] = w.FigZ[i] = d.Z[i];
    w.VelV[i] = w.NewV[i] = d.V[i];
    w.VelU[i] = w.NewU[i] = d.U[i];
    w.VelW[i] = w.NewW[i] = d.W[i];
  }
  for (int i = 1; i <= LastVisitedSlot(w); ++i)
    if (d.Present[i] == 0) w.Present[i] = 0;
}

}  // namespace corvanta
