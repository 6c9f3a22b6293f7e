/*
 * Builds the CSV as one string, walking the same quantity table for the header and for each row,
 * so names and values line up by position.
 */
#include "core/plot_data_csv.h"

#include <cmath>

#include "core/number_text.h"
#include "core/plot_quantities.h"

namespace corvanta {

namespace {

void Cell(std::string& out, Real v) {
  out += ',';
  // The comma is already out, so a NaN still holds its column; infinities are written as INF or
  // -INF.
  if (!std::isnan(v)) out += RealToText(v, '.');
}

}  // namespace

std::string PlotDataCsv(const RunSamples& samples, const std::string& metadataLines) {
  // Copied as given: text not ending in a newline would run into the next line.
  std::string out = metadataLines;
  out += "# one sample covers " + std::to_string(samples.StepsPerSample()) + " step(s)\n";
  out += "step,t";
  for (const PlotQuantity& q : kPlotQuantities) {
    const std::string c = q.Column;
    out += "," + c + "," + c + "_lowest," + c + "_highest";
  }
  out += '\n';
  for (const RunSample& s : samples.Samples()) {
    out += std::to_string(s.Step);
    Cell(out, s.Time);
    for (const PlotQuantity& q : kPlotQuantities) {
      // Same order as the three header names: value, lowest, highest.
      Cell(out, s.At.*q.Value);
      Cell(out, s.Low.*q.Value);
      Cell(out, s.High.*q.Value);
    }
    out += '\n';
  }
  return out;
}

}  // namespace corvanta
