#pragma once
// The quantities the Plot page can draw, in its menu's order: one row each
// with what the legend, the menu and the plot's data export call it and
// where its value is in a sample. A new curve is a new row (and its name
// in PlotCurve).

#include <array>
#include <cstddef>

#include "core/palette.h"
#include "core/real.h"
#include "core/run_quantities.h"

namespace corvanta {

enum PlotCurve : int {
  PlotSpread,
  PlotSmallestDistance,
  PlotVelocitySquares,
  PlotMomentum,
  PlotMomentumX,
  PlotMomentumY,
  PlotMomentumZ,
  PlotAngularMomentum,
  PlotEnergy,
  PlotEnergyError,
  PlotMomentumChange,
  PlotAngularMomentumChange,
  PlotCurveCount
};

struct PlotQuantity {
  const char* Name;    // UTF-8, as the legend and the menu say it
  const char* Units;   // model length L, time T (dt's unit), mass 1 per pondon; "" for a ratio
  const char* Column;  // the column's name in a CSV
  palette::Rgb Colour;
  Real RunQuantities::*Value;
  bool ShownAtStart;   // ticked in the menu when the program starts
  const char* Missing; // the legend's note while it has no value
  // The drift curves: what a world must conserve for the curve to be the
  // integrator's error (nullptr: not such a curve), and that the curve is
  // drawn on a log scale where its values span decades.
  bool Conservation::*KeptWhere = nullptr;
  bool LogWhereDecades = false;
};

inline constexpr std::array<PlotQuantity, PlotCurveCount> kPlotQuantities = {{
    {"spread", "L", "spread", palette::Blue, &RunQuantities::Spread, true, "none yet"},
    {"smallest distance", "L", "smallest_distance", palette::Red, &RunQuantities::SmallestDistance, true,
     "none yet"},
    {"sum of v\u00B2", "L\u00B2/T\u00B2", "velocity_squares", palette::Green, &RunQuantities::VelocitySquares,
     true, "none yet"},
    {"|\u03A3v|", "L/T", "momentum", palette::Maroon, &RunQuantities::Momentum, false, "none yet"},
    {"\u03A3v x", "L/T", "momentum_x", palette::Navy, &RunQuantities::MomentumX, false, "none yet"},
    {"\u03A3v y", "L/T", "momentum_y", 0x808000, &RunQuantities::MomentumY, false, "none yet"},
    {"\u03A3v z", "L/T", "momentum_z", 0x800080, &RunQuantities::MomentumZ, false, "none yet"},
    {"|\u03A3r\u00D7v|", "L\u00B2/T", "angular_momentum", 0x008080, &RunQuantities::AngularMomentum, false,
     "none yet"},
    {"energy", "L\u00B2/T\u00B2", "energy", palette::Black, &RunQuantities::Energy, false,
     "under E and P only"},
    {"|E\u2212E\u2080|/|E\u2080|", "", "energy_error", 0xC05000, &RunQuantities::EnergyError, false,
     "under E and P only", &Conservation::Energy, true},
    {"|\u0394\u03A3v|", "L/T", "momentum_change", 0x6040C0, &RunQuantities::MomentumChange, false, "none yet",
     &Conservation::Momentum, true},
    {"|\u0394\u03A3r\u00D7v|", "L\u00B2/T", "angular_momentum_change", 0x008040,
     &RunQuantities::AngularMomentumChange, false, "none yet", &Conservation::Momentum, true},
}};

// A sample's value of curve k as the plot draws it.
inline double PlotValue(const RunQuantities& q, int k) {
  return static_cast<double>(q.*kPlotQuantities[static_cast<std::size_t>(k)].Value);
}

}  // namespace corvanta
