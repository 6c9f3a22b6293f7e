#include "core/plot_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace corvanta {

namespace {

constexpr int kItemGap = 6;     // between two legend items
constexpr int kSwatchGap = 4;   // between a swatch and its text
constexpr int kEdge = 2;        // around the legend and the notes

std::string Short(double v, int digits) {
  char buffer[40];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, digits);
  return std::string(buffer, r.ptr);
}

// "low … high" with 4 significant digits, or as many more as tell them apart.
std::string RangeText(double low, double high) {
  int digits = 4;
  while (digits < 12 && Short(low, digits) == Short(high, digits)) ++digits;
  return Short(low, digits) + " \u2026 " + Short(high, digits);
}

PlotCurveLayout RangeOf(const std::vector<RunSample>& samples, int k) {
  PlotCurveLayout c;
  c.Curve = k;
  double low = std::numeric_limits<double>::infinity(), high = -low, lowPositive = low;
  for (const RunSample& s : samples)
    for (const RunQuantities* q : {&s.Low, &s.High, &s.At}) {
      const double v = PlotValue(*q, k);
      if (!std::isfinite(v)) continue;
      low = std::min(low, v);
      high = std::max(high, v);
      if (v > 0) lowPositive = std::min(lowPositive, v);
    }
  if (!(low <= high)) return c;
  // A drift spanning two decades or more: a log scale from its smallest
  // positive value (0, where it starts, lies on the area's bottom).
  if (kPlotQuantities[static_cast<std::size_t>(k)].LogWhereDecades && low >= 0 && std::isfinite(lowPositive) &&
      high >= 100 * lowPositive) {
    c.Log = true;
    c.Low = lowPositive;
    c.High = high;
    c.Empty = false;
    return c;
  }
  // A flat curve gets a little room around its value.
  if (high == low) {
    const double pad = low == 0 ? 1 : std::fabs(low) * 1e-3;
    low -= pad;
    high += pad;
  }
  c.Low = low;
  c.High = high;
  c.Empty = false;
  return c;
}

}  // namespace

PlotChoice PlotChoice::AtStart() {
  PlotChoice c;
  for (std::size_t k = 0; k < kPlotQuantities.size(); ++k) c.Shown[k] = kPlotQuantities[k].ShownAtStart;
  return c;
}

PlotLayout::PlotLayout(const RunSamples& samples, const PlotChoice& choice, int width, int height,
                       const PlotTextMetrics& text, PlotPoint corner)
    : samples_(samples), horizontal_kind_(choice.Horizontal), width_(width), height_(height) {
  const auto& all = samples.Samples();
  for (int k = 0; k < PlotCurveCount; ++k)
    if (choice.Shown[static_cast<std::size_t>(k)]) curves_.push_back(RangeOf(all, k));
  // The horizontal axis: from the first sample to the last step.
  const bool byStep = choice.Horizontal == PlotHorizontal::Step;
  if (!all.empty()) {
    if (byStep) {
      first_ = static_cast<double>(all.front().Step);
      const std::int64_t last = std::min(all.back().Step + samples.StepsPerSample() - 1, samples.LastStep());
      span_ = std::max(1.0, static_cast<double>(last) - first_);
    } else {
      first_ = static_cast<double>(all.front().Time);
      const double span = static_cast<double>(samples.LastTime()) - first_;
      span_ = span > 0 && std::isfinite(span) ? span : 1;
    }
  }
  FindCurvesOnEachOther();
  LayOutLegend(text, corner);

  const int line = text.Height;
  double legendBottom = kEdge;
  for (const PlotLegendItem& item : legend_) legendBottom = std::max(legendBottom, item.Box.Bottom());
  double top = std::max(legendBottom, corner.Y) + 2 + line / 2;

  // The horizontal axis below the area, with its labels.
  const int bottom = line + kTickLength + 3;
  // The value axes: as many ticks as the area's height leaves about two
  // lines for each (n ticks at most are more than a range / (n + 1) apart);
  // with a note above the area, the area is a line lower.
  const auto valueAxes = [&](double areaHeight) {
    valueAxes_.clear();
    const int maxTicks = std::max(2, static_cast<int>(areaHeight) / (2 * line + 4));
    for (std::size_t n = 0; n < std::min<std::size_t>(2, curves_.size()); ++n)
      if (!curves_[n].Empty) valueAxes_.push_back(ValueAxis(n, maxTicks));
    bool notes = false;
    for (const PlotAxis& a : valueAxes_) notes = notes || !a.Note.empty();
    return notes;
  };
  if (valueAxes(height - top - bottom)) {
    top += line;
    valueAxes(height - top - bottom);
  }
  const auto axisWidth = [&](bool left) {
    for (const PlotAxis& a : valueAxes_) {
      if (a.Left != left) continue;
      int widest = 0;
      for (const PlotTick& t : a.Ticks) widest = std::max(widest, text.Width(t.Label));
      return widest + kTickLength + 4;
    }
    return 4;
  };
  const int left = axisWidth(true), right = axisWidth(false);

  area_ = PlotRect{static_cast<double>(left), top, std::max(1.0, static_cast<double>(width - left - right - 1)),
                   std::max(1.0, height - top - bottom)};

  // Ticks as many as their widest label leaves room for.
  AxisTicks ticks;
  for (int maxTicks = std::max(2, static_cast<int>(area_.Width) / (text.Width("0000000") + 8));; --maxTicks) {
    ticks = LabelledTicks(first_, first_ + span_, maxTicks, byStep);
    int widest = 0;
    for (const std::string& label : ticks.Labels) widest = std::max(widest, text.Width(label));
    if (maxTicks <= 2 || static_cast<double>(ticks.Labels.size()) * (widest + 8) <= area_.Width) break;
  }
  horizontal_.Note = ticks.Note;
  for (std::size_t i = 0; i < ticks.Values.size(); ++i) {
    PlotTick t;
    t.Pixel = area_.Left + area_.Width * (ticks.Values[i] - first_) / span_;
    t.Label = ticks.Labels[i];
    const double w = text.Width(t.Label);
    t.LabelBox = {std::clamp(t.Pixel - w / 2, 0.0, std::max(0.0, width - w)), area_.Bottom() + kTickLength + 1, w,
                  static_cast<double>(line)};
    horizontal_.Ticks.push_back(t);
  }

  // The value axes' pixels, now that the area is known. Where the area is
  // too low for every label, labels are left out (from the bottom up, each
  // kept one a line clear of the last).
  for (PlotAxis& a : valueAxes_) {
    const std::size_t n = a.Left ? 0 : 1;
    double clear = std::numeric_limits<double>::infinity();
    for (PlotTick& t : a.Ticks) {
      const double value = t.Pixel;  // ValueAxis left the value here
      t.Pixel = Y(n, value);
      const double w = text.Width(t.Label);
      const double x = n == 0 ? area_.Left - kTickLength - 1 - w : area_.Right() + kTickLength + 2;
      // Beside its tick, and above the horizontal axis's labels.
      const double y = std::min(t.Pixel - line / 2.0, area_.Bottom() + kTickLength - line);
      if (y + line > clear || y < 0) {
        t.Label.clear();
        t.LabelBox = {x, t.Pixel, 0, 0};
        continue;
      }
      t.LabelBox = {x, y, w, static_cast<double>(line)};
      clear = y;
    }
    if (!a.Note.empty()) {
      const double w = text.Width(a.Note);
      a.NoteBox = {n == 0 ? kEdge : std::max(0.0, width - kEdge - w), area_.Top - line - 2, w,
                   static_cast<double>(line)};
    }
  }
}

void PlotLayout::LayOutLegend(const PlotTextMetrics& text, PlotPoint corner) {
  for (std::size_t n = 0; n < curves_.size(); ++n) {
    const PlotCurveLayout& c = curves_[n];
    const PlotQuantity& q = kPlotQuantities[static_cast<std::size_t>(c.Curve)];
    PlotLegendItem item;
    item.Curve = c.Curve;
    item.Text = std::string(q.Name) + (*q.Units != '\0' ? std::string(" [") + q.Units + "]" : "") + "  ";
    if (c.Empty)
      item.Text += std::string("(") + q.Missing + ")";
    else if (n >= 2)
      item.Text += RangeText(c.Low, c.High) + (c.Log ? " (log)" : "");
    else
      item.Text += std::string(n == 0 ? "(left" : "(right") + (c.Log ? ", log)" : ")");  // the axis with its numbers
    if (q.KeptWhere != nullptr && !(samples_.Conserved().*q.KeptWhere)) item.Text += "  not conserved by this world";
    if (c.LiesOn >= 0)
      item.Text += std::string(" dashed, on ") + kPlotQuantities[static_cast<std::size_t>(c.LiesOn)].Name;
    legend_.push_back(item);
  }
  const std::int64_t per = samples_.StepsPerSample();
  PlotLegendItem steps;
  steps.Text = std::string(horizontal_kind_ == PlotHorizontal::Step ? "step" : "t [T]") + "; one sample covers " +
               std::to_string(per) + (per == 1 ? " step" : " steps");
  legend_.push_back(steps);
  // Side by side where they fit, wrapping to the next line; the lines
  // beside the corner end before it.
  const auto room = [&](double y) {
    return y < corner.Y ? width_ - corner.X - 8 : static_cast<double>(width_ - kEdge);
  };
  double x = kEdge, y = kEdge;
  for (PlotLegendItem& item : legend_) {
    const double w = text.Width(item.Text) + kSwatchWidth + kSwatchGap + kItemGap;
    while (x + w - kItemGap > room(y) && (x > kEdge || y < corner.Y)) {
      x = kEdge;
      y += text.Height;
    }
    item.Box = {x, y, w - kItemGap, static_cast<double>(text.Height)};
    item.TextBox = {x + kSwatchWidth + kSwatchGap, y, w - kItemGap - kSwatchWidth - kSwatchGap,
                    static_cast<double>(text.Height)};
    x += w;
  }
  // The lines that leave the area two lines' height at the least; the
  // items below them are left out (the menu still names every curve).
  const int line = text.Height;
  const int lines = std::max(1, (height_ - (line + kTickLength + 3) - 2 * line - 6 - kEdge) / line);
  std::erase_if(legend_, [&](const PlotLegendItem& item) { return item.Box.Top >= kEdge + lines * line; });
}

PlotAxis PlotLayout::ValueAxis(std::size_t n, int maxTicks) const {
  PlotAxis a;
  a.Curve = curves_[n].Curve;
  a.Left = n == 0;
  if (curves_[n].Log) {
    // Whole decades, each labelled 1e-15 and so on.
    for (const double e : NiceTicks(std::log10(curves_[n].Low), std::log10(curves_[n].High), maxTicks, true))
      a.Ticks.push_back({std::pow(10.0, e), "1e" + std::to_string(static_cast<int>(std::lround(e))), {}});
    return a;
  }
  const AxisTicks ticks = LabelledTicks(curves_[n].Low, curves_[n].High, maxTicks);
  a.Note = ticks.Note;
  for (std::size_t i = 0; i < ticks.Values.size(); ++i) a.Ticks.push_back({ticks.Values[i], ticks.Labels[i], {}});
  return a;
}

double PlotLayout::Position(const RunSample& s) const {
  return static_cast<double>(horizontal_kind_ == PlotHorizontal::Step ? static_cast<Real>(s.Step) : s.Time);
}

double PlotLayout::X(const RunSample& s) const { return area_.Left + area_.Width * (Position(s) - first_) / span_; }

void PlotLayout::FindCurvesOnEachOther() {
  // Each curve's first-step values as shares of its range, where finite.
  const auto shares = [&](const PlotCurveLayout& c) {
    std::vector<double> out;
    for (const RunSample& s : samples_.Samples()) {
      const double v = PlotValue(s.At, c.Curve);
      out.push_back(std::isfinite(v) ? (v - c.Low) / (c.High - c.Low) : NAN);
    }
    return out;
  };
  std::vector<std::vector<double>> share(curves_.size());
  for (std::size_t n = 0; n < curves_.size(); ++n)
    if (!curves_[n].Empty) share[n] = shares(curves_[n]);
  const auto onEachOther = [&](std::size_t a, std::size_t b) {
    if (share[a].size() < 2 || share[a].size() != share[b].size()) return false;
    for (std::size_t i = 0; i < share[a].size(); ++i) {
      const bool na = std::isnan(share[a][i]), nb = std::isnan(share[b][i]);
      if (na != nb || (!na && std::fabs(share[a][i] - share[b][i]) > 0.005)) return false;
    }
    return true;
  };
  for (std::size_t n = 1; n < curves_.size(); ++n)
    for (std::size_t m = 0; m < n; ++m) {
      if (curves_[m].LiesOn >= 0 || !onEachOther(m, n)) continue;
      curves_[n].LiesOn = curves_[m].Curve;
      curves_[n].DashRank = curves_[m].GroupSize++;
      break;
    }
  for (PlotCurveLayout& c : curves_)
    if (c.LiesOn >= 0)
      for (const PlotCurveLayout& first : curves_)
        if (first.Curve == c.LiesOn) c.GroupSize = first.GroupSize;
}

double PlotLayout::Y(std::size_t n, double value) const {
  const PlotCurveLayout& c = curves_[n];
  if (c.Log) {
    if (!(value > 0)) return area_.Bottom();
    return area_.Bottom() -
           area_.Height * (std::log10(value) - std::log10(c.Low)) / (std::log10(c.High) - std::log10(c.Low));
  }
  return area_.Bottom() - area_.Height * (value - c.Low) / (c.High - c.Low);
}

std::vector<PlotPoint> PlotLayout::Line(std::size_t n) const {
  std::vector<PlotPoint> points;
  if (n >= curves_.size() || curves_[n].Empty) return points;
  for (const RunSample& s : samples_.Samples()) {
    const double v = PlotValue(s.At, curves_[n].Curve);
    if (std::isfinite(v)) points.push_back({X(s), Y(n, v)});
  }
  return points;
}

}  // namespace corvanta
