#pragma once
// Where everything of the Plot page goes, without drawing it: the legend's
// items side by side, wrapping where the width ends; the axes with their
// ticks and labels (the horizontal axis below, the first shown curve's
// scale left, the second's right); the area inside the axes; and the one
// mapping from a sample's step and value to a pixel. A painter draws what
// the layout says; the same layout answers where a curve's points are.
//
// Text is measured by the caller's function, so the layout is the same in
// a window and in a test. Pixels are device-independent, x rightwards and
// y downwards from the top-left corner.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/plot_quantities.h"
#include "core/plot_ticks.h"
#include "core/run_samples.h"

namespace corvanta {

struct PlotTextMetrics {
  std::function<int(std::string_view)> Width;  // of a UTF-8 text, in pixels
  int Height = 12;                             // of a line
};

struct PlotRect {
  double Left = 0, Top = 0, Width = 0, Height = 0;
  double Right() const { return Left + Width; }
  double Bottom() const { return Top + Height; }
};

struct PlotPoint {
  double X = 0, Y = 0;
};

enum class PlotHorizontal { Step, Time };

// What the plot shows: the curves ticked in its menu, against the step or t.
struct PlotChoice {
  std::array<bool, PlotCurveCount> Shown{};
  PlotHorizontal Horizontal = PlotHorizontal::Step;
  static PlotChoice AtStart();
  bool operator==(const PlotChoice&) const = default;
};

struct PlotTick {
  double Pixel = 0;  // x on the horizontal axis, y on a value axis
  std::string Label;  // "" where the axis has no room for it
  PlotRect LabelBox;  // the label's text, as wide as it is
};

struct PlotAxis {
  int Curve = -1;            // whose scale a value axis is; -1 for the horizontal axis
  bool Left = true;          // a value axis: on the area's left (else its right)
  std::vector<PlotTick> Ticks;
  std::string Note;          // how the labels read ("" where they are the values), AxisTicks::Note
  PlotRect NoteBox;          // where the note goes (empty without one)
};

struct PlotLegendItem {
  int Curve = -1;            // -1: the line about the horizontal axis and the samples
  std::string Text;
  PlotRect Box;              // the whole item: the swatch, then the text
  PlotRect TextBox;
};

struct PlotCurveLayout {
  int Curve = 0;
  double Low = 0, High = 0;  // the values at the area's bottom and top
  bool Empty = true;         // no finite value yet: not drawn
  // On a log scale (a drift spanning decades): Low is the smallest positive
  // value, a value of 0 lies on the area's bottom, the ticks are decades.
  bool Log = false;
  // Curves drawn on each other (each first-step value within half a
  // percent of the area's height of the other's) form a group; the first
  // of it is drawn solid, the others dashed, each with its dashes in its own
  // place of a period, so every one shows.
  int LiesOn = -1;           // the group's first curve (-1: the first, or alone)
  int DashRank = 0;          // its place in the group, 0 for the first
  int GroupSize = 1;
};

class PlotLayout {
 public:
  static constexpr int kTickLength = 3;
  static constexpr int kSwatchWidth = 12;

  // The plot of `samples` at width x height, the choice's curves shown;
  // `corner` is the width and height kept free at the top right (the
  // Curves button).
  PlotLayout(const RunSamples& samples, const PlotChoice& choice, int width, int height,
             const PlotTextMetrics& text, PlotPoint corner = {});

  const PlotRect& Area() const { return area_; }
  const std::vector<PlotCurveLayout>& Curves() const { return curves_; }
  const std::vector<PlotLegendItem>& Legend() const { return legend_; }
  const PlotAxis& Horizontal() const { return horizontal_; }
  // The value axes: the first shown curve's (left) and the second's (right),
  // where they have values.
  const std::vector<PlotAxis>& ValueAxes() const { return valueAxes_; }

  // The mapping: a sample's x (by its step or its time), and curve n's (an
  // index into Curves()) y for a value.
  double X(const RunSample& s) const;
  double Y(std::size_t n, double value) const;
  // Curve n through each sample's first-step value, in step order; samples
  // without a finite value are left out.
  std::vector<PlotPoint> Line(std::size_t n) const;

 private:
  void LayOutLegend(const PlotTextMetrics& text, PlotPoint corner);
  void FindCurvesOnEachOther();
  double Position(const RunSample& s) const;
  PlotAxis ValueAxis(std::size_t n, int maxTicks) const;

  const RunSamples& samples_;
  PlotHorizontal horizontal_kind_;
  int width_, height_;
  PlotRect area_;
  std::vector<PlotCurveLayout> curves_;
  std::vector<PlotLegendItem> legend_;
  PlotAxis horizontal_;
  std::vector<PlotAxis> valueAxes_;
  double first_ = 0, span_ = 1;  // of the horizontal axis
};

}  // namespace corvanta
