/*
 * Turns a world's slots into text, as CSV rows or as a tab-separated listing. Both CSV functions
 * go through LiveSlotRows and differ only in what they put before the slot number; their rows come
 * without a header line. ListingText also gives a row to slots that are not live.
 */
#include "core/table_text.h"

#include "core/live_pondons.h"
#include "core/number_text.h"

namespace corvanta {

namespace {

std::string CellText(Real v, CsvPrecision precision) {
  return precision == CsvPrecision::Exact          ? RealToExactText(v)
         : precision == CsvPrecision::DoubleDigits ? RealToDoubleText(v)
                                                   : RealToText(v, '.');
}

void AppendCsvCells(std::string& out, std::initializer_list<Real> values, CsvPrecision precision) {
  for (const Real v : values) {
    // The comma goes before each value, so the row must already hold a cell, and none is left over
    // at its end.
    out += ',';
    out += CellText(v, precision);
  }
}

// The rows of the live slots among `count` of a world, each starting with stepText.
std::string LiveSlotRows(const WorldState& s, int count, const std::string& stepText, CsvPrecision precision,
                         std::initializer_list<Real> more) {
  std::string rows;
  for (const int i : LivePondons(s.Present, count)) {
    rows += stepText;
    rows += ',';
    rows += std::to_string(i);
    AppendCsvCells(rows, {s.PosX[i], s.PosY[i], s.PosZ[i], s.VelV[i], s.VelU[i], s.VelW[i]}, precision);
    AppendCsvCells(rows, more, precision);
    rows += '\n';
  }
  return rows;
}

}  // namespace

std::string CsvRows(const WorldState& w, std::int64_t step, CsvPrecision precision,
                    std::initializer_list<Real> more) {
  return LiveSlotRows(w, w.PondonCount, std::to_string(step), precision, more);
}

std::string TimedCsvRows(const WorldState& w, std::int64_t step, Real t, CsvPrecision precision,
                         std::initializer_list<Real> more) {
  // Step and t go in as one prefix already joined by a comma, which makes t the second column.
  return LiveSlotRows(w, w.PondonCount, std::to_string(step) + ',' + CellText(t, precision), precision, more);
}

std::string ListingText(const WorldState& w) {
  std::string out = w.AnnOn != 0 ? "=A= true" : "=A= false";
  out += "\tA\tB\tX\tY\tZ\n";
  for (int i = 1; i <= LastVisitedSlot(w); ++i) {
    out += std::to_string(i);
    for (Real v : {w.ParamA[i], w.ParamB[i], w.PosX[i], w.PosY[i], w.PosZ[i]}) {
      // The tab is written for an empty slot too, which keeps the columns in line: an empty slot 3
      // gives "3" and five tabs.
      out += '\t';
      if (w.Present[i] != 0) out += RealToText(v, '.');
    }
    out += '\n';
  }
  return out;
}

}  // namespace corvanta
