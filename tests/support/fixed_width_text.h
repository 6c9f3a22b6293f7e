#pragma once
// Text measures for the plot's layout without a window: 6 pixels a
// character (a code point of UTF-8), lines of 12.

#include <algorithm>
#include <string_view>

#include "core/plot_layout.h"

namespace corvanta::test {

inline PlotTextMetrics FixedWidthText() {
  PlotTextMetrics m;
  m.Width = [](std::string_view s) {
    return 6 * static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  m.Height = 12;
  return m;
}

}  // namespace corvanta::test
