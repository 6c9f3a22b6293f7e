#pragma once
// Export Plot Data: the Plot page's samples as CSV, one row a sample: its
// first step (as the status bar counts it) and t, then for each quantity of
// the plot's table its value at that step and the lowest and highest it
// took inside the sample ("spread,spread_lowest,spread_highest,..."). A
// quantity without a value there (the energy under SE) is an empty cell.
// The `#` lines given come first.

#include <string>

#include "core/run_samples.h"

namespace corvanta {

std::string PlotDataCsv(const RunSamples& samples, const std::string& metadataLines);

}  // namespace corvanta
