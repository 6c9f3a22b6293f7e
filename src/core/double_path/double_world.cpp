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

// Throws DoubleRangeError naming `what` (of `slot`, when not 0) and v.
[[noreturn, gnu::noinline]] void Refuse(Real v, const char* what, int slot) {
  const std::string named = slot == 0 ? what : "slot " + std::to_string(slot) + ": " + what;
  throw DoubleRangeError(named + " = " + RealToText(v) + RangeText);
}

// v rounded to double, or Refuse. A finite normal double is the usual case,
// and a finite double comes from a finite v; only 0 and the values below
// the normal ones are looked at again (an extended real that is a double
// exactly, or not).
inline double Fit(Real v, const char* what, int slot = 0) {
  const double d = static_cast<double>(v);
  if (std::isfinite(d) && std::fabs(d) >= DBL_MIN) [[likely]] return d;
  if (!(std::isfinite(d) && static_cast<Real>(d) == v)) Refuse(v, what, slot);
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
    d.Present[i] = w.Present[i];
    d.X[i] = Fit(w.PosX[i], "PosX", i);
    d.Y[i] = Fit(w.PosY[i], "PosY", i);
    d.Z[i] = Fit(w.PosZ[i], "PosZ", i);
    d.V[i] = Fit(w.VelV[i], "VelV", i);
    d.U[i] = Fit(w.VelU[i], "VelU", i);
    d.W[i] = Fit(w.VelW[i], "VelW", i);
    d.A[i] = Fit(w.ParamA[i], "A", i);
    d.B[i] = Fit(w.ParamB[i], "B", i);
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
