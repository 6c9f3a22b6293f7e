#include "core/table_text.h"

#include "core/live_pondons.h"
#include "core/number_text.h"

namespace corvanta {

std::string CsvRows(const WorldState& w, std::int64_t step, int digits) {
  auto text = [digits](Real v) { return digits == 21 ? RealToExactText(v) : RealToText(v, '.'); };
  std::string rows;
  const std::string stepText = std::to_string(step);
  for (const int i : LivePondons(w)) {
    rows += stepText;
    rows += ',';
    rows += std::to_string(i);
    for (Real v : {w.PosX[i], w.PosY[i], w.PosZ[i], w.VelV[i], w.VelU[i], w.VelW[i]}) {
      rows += ',';
      rows += text(v);
    }
    rows += '\n';
  }
  return rows;
}

std::string ListingText(const WorldState& w) {
  std::string out = w.AnnOn != 0 ? "=A= true" : "=A= false";
  out += "\tA\tB\tX\tY\tZ\n";
  for (int i = 1; i <= LastVisitedSlot(w); ++i) {
    out += std::to_string(i);
    for (Real v : {w.ParamA[i], w.ParamB[i], w.PosX[i], w.PosY[i], w.PosZ[i]}) {
      out += '\t';
      if (w.Present[i] != 0) out += RealToText(v, '.');
    }
    out += '\n';
  }
  return out;
}

}  // namespace corvanta
