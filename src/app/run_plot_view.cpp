#include "app/run_plot_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/run_watch.h"
#include "app/ui_style.h"
#include "core/palette.h"

namespace palette = corvanta::palette;

namespace {

constexpr qint64 kRefreshIntervalMs = 200;
constexpr int kLegendLine = 12;                 // one line of the legend, pixels
constexpr int kLegendHeight = 3 * kLegendLine + 2;  // a line for each curve

struct CurveStyle {
  const char* Name;
  palette::Rgb Colour;
  corvanta::Real corvanta::RunQuantities::*Value;
};

constexpr CurveStyle kCurves[3] = {
    {"spread", palette::Blue, &corvanta::RunQuantities::Spread},
    {"smallest distance", palette::Red, &corvanta::RunQuantities::SmallestDistance},
    {"sum of v\u00B2", palette::Green, &corvanta::RunQuantities::VelocitySquares},
};

struct Range {
  double Low = std::numeric_limits<double>::infinity();
  double High = -std::numeric_limits<double>::infinity();
  bool Empty() const { return !(Low <= High); }
};

Range RangeOf(const std::vector<corvanta::RunSample>& samples, int k) {
  Range r;
  for (const auto& s : samples) {
    const double v = static_cast<double>(s.Quantities.*kCurves[k].Value);
    if (!std::isfinite(v)) continue;
    r.Low = std::min(r.Low, v);
    r.High = std::max(r.High, v);
  }
  return r;
}

}  // namespace

RunPlotView::RunPlotView(const RunWatch& watch, QWidget* parent) : QWidget(parent), watch_(watch) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  sinceRefresh_.start();
}

void RunPlotView::Refresh(bool now) {
  if (!now && sinceRefresh_.elapsed() < kRefreshIntervalMs) return;
  sinceRefresh_.restart();
  update();
}

QRectF RunPlotView::PlotArea() const {
  return QRectF(4, kLegendHeight + 4, std::max(1, width() - 8), std::max(1, height() - kLegendHeight - 8));
}

QPolygonF RunPlotView::Curve(int k) const {
  const auto& samples = watch_.Samples().Samples();
  QPolygonF points;
  if (samples.size() < 2 || k < 0 || k > 2) return points;
  const Range r = RangeOf(samples, k);
  if (r.Empty()) return points;
  const QRectF area = PlotArea();
  const double firstStep = static_cast<double>(samples.front().Step);
  const double steps = std::max(1.0, static_cast<double>(samples.back().Step) - firstStep);
  const double span = r.High > r.Low ? r.High - r.Low : 1.0;
  for (const auto& s : samples) {
    const double v = static_cast<double>(s.Quantities.*kCurves[k].Value);
    if (!std::isfinite(v)) continue;
    const double x = area.left() + area.width() * (static_cast<double>(s.Step) - firstStep) / steps;
    // Equal values sit in the middle; the largest at the top.
    const double t = r.High > r.Low ? (v - r.Low) / span : 0.5;
    points << QPointF(x, area.bottom() - area.height() * t);
  }
  return points;
}

void RunPlotView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), PaletteColour(palette::White));
  painter.setPen(PaletteColour(palette::Silver));
  painter.drawRect(PlotArea());
  const auto& samples = watch_.Samples().Samples();
  painter.setFont(UiFont(kLegendLine - 2));
  for (int k = 0; k < 3; ++k) {
    // The curve's name and its range, in four digits: the legend says how
    // the curve's own scale runs.
    const Range r = RangeOf(samples, k);
    QString label = QString::fromUtf8(kCurves[k].Name);
    if (!r.Empty())
      label += QStringLiteral("  %1 \u2026 %2").arg(QString::number(r.Low, 'G', 4), QString::number(r.High, 'G', 4));
    const int middle = 1 + k * kLegendLine + kLegendLine / 2;
    painter.setPen(QPen(PaletteColour(kCurves[k].Colour), 2));
    painter.drawLine(6, middle, 18, middle);
    painter.setPen(PaletteColour(palette::Black));
    painter.drawText(QRect(22, 1 + k * kLegendLine, width() - 24, kLegendLine), Qt::AlignVCenter, label);
  }
  for (int k = 0; k < 3; ++k) {
    painter.setPen(QPen(PaletteColour(kCurves[k].Colour), 1));
    painter.drawPolyline(Curve(k));
  }
}
