/*
 * Draws the sampled quantities of a run against the step count, on the widget itself or into an
 * image of another size. LayOut turns the samples and the chosen curves into value ranges, legend
 * lines and the plot's rectangle; Paint and CurvePoints both start from it and place values by the
 * same formulas. Nothing is cached between drawings, so a change of curve or size needs only a
 * repaint. Reading the samples through the watch may first measure the one still pending.
 */
#include "app/run_plot_view.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/run_watch.h"
#include "app/ui_style.h"
#include "core/palette.h"
#include "core/plot_ticks.h"
#include "core/real.h"

namespace palette = corvanta::palette;
using corvanta::Real;
using corvanta::RunQuantities;

namespace {

// Both the shortest gap between unforced repaints and the delay of one that was held back.
constexpr qint64 kRefreshIntervalMs = 200;
constexpr int kFontPixels = 10;
constexpr int kTickLength = 3;

struct CurveStyle {
  const char* Name;
  const char* Units;  // model length L, time T (dt's unit), mass 1 per pondon
  palette::Rgb Colour;
  Real RunQuantities::*Value;
};

// Indexed by RunPlotView::Curve, so the rows must keep the enum's order. A missing row would still
// compile, with a null name and a null member pointer.
constexpr CurveStyle kCurves[RunPlotView::CurveCount] = {
    {"spread", "L", palette::Blue, &RunQuantities::Spread},
    {"smallest distance", "L", palette::Red, &RunQuantities::SmallestDistance},
    {"sum of v\u00B2", "L\u00B2/T\u00B2", palette::Green, &RunQuantities::VelocitySquares},
    {"|\u03A3v|", "L/T", palette::Maroon, &RunQuantities::Momentum},
    {"\u03A3v x", "L/T", palette::Navy, &RunQuantities::MomentumX},
    {"\u03A3v y", "L/T", 0x808000, &RunQuantities::MomentumY},
    {"\u03A3v z", "L/T", 0x800080, &RunQuantities::MomentumZ},
    {"|\u03A3r\u00D7v|", "L\u00B2/T", 0x008080, &RunQuantities::AngularMomentum},
    {"energy", "L\u00B2/T\u00B2", palette::Black, &RunQuantities::Energy},
};

// Starts inverted, so the first finite value sets both ends and Empty holds until then.
struct Range {
  double Low = std::numeric_limits<double>::infinity();
  double High = -std::numeric_limits<double>::infinity();
  bool Empty() const { return !(Low <= High); }
  void Add(double v) {
    // One infinite value would flatten every other point of the curve, so such values count as
    // missing.
    if (!std::isfinite(v)) return;
    Low = std::min(Low, v);
    High = std::max(High, v);
  }
};

double ValueOf(const RunQuantities& q, int k) { return static_cast<double>(q.*kCurves[k].Value); }

// Takes in the band's ends as well as the line's values, so both fit the same scale.
Range RangeOf(const std::vector<corvanta::RunSample>& samples, int k) {
  Range r;
  for (const auto& s : samples) {
    r.Add(ValueOf(s.Low, k));
    r.Add(ValueOf(s.High, k));
    r.Add(ValueOf(s.At, k));
  }
  // A flat curve gets a little room around its value.
  if (!r.Empty() && r.High == r.Low) {
    // Positions are divided by High - Low, which must not be zero. A curve flat at 5 gets 4.995 to
    // 5.005; one flat at 0 gets -1 to 1, as a share of 0 would add nothing.
    const double pad = r.Low == 0 ? 1 : std::fabs(r.Low) * 1e-3;
    r.Low -= pad;
    r.High += pad;
  }
  return r;
}

QString Number(double v) { return QString::number(v, 'g', 4); }

// A tick's number with the digits that tell it from its neighbours.
QString TickNumber(double v, double spacing) {
  const double size = std::max(std::fabs(v), spacing);
  // Digits down to the spacing's own place, plus one. For 1002 with spacing 2 the ratio 501 gives
  // 3 + 1 = 4 digits. The 1e-9 lifts exact powers of ten: 100 with spacing 10 gets 3 digits, where
  // 2 would print 1e+02.
  const int digits = spacing > 0 ? static_cast<int>(std::ceil(std::log10(size / spacing) + 1e-9)) + 1 : 4;
  return QString::number(v, 'g', std::clamp(digits, 1, 12));
}

// The first gap stands for all of them; a single tick gives 0, which TickNumber answers with four
// digits.
double Spacing(const std::vector<double>& ticks) { return ticks.size() > 1 ? ticks[1] - ticks[0] : 0; }

// As many value ticks as the plot's height has room for (the legend and the
// step axis take about four lines).
int MaxValueTicks(QSize size, const QFontMetrics& fm) {
  // With a height of 200 and lines of 12 pixels this is (200 - 48) / 16, so 9 ticks.
  return std::max(2, (size.height() - 4 * fm.height()) / (fm.height() + 4));
}

}  // namespace

// Shown and Ranges run in parallel, and Legend is one entry longer. Steps is a span, kept at 1 or
// more because step positions are divided by it.
struct RunPlotView::Layout {
  QRectF Area;                 // inside the axes
  std::vector<int> Shown;      // the curves drawn, in the menu's order
  std::vector<Range> Ranges;   // one for each shown curve
  std::vector<QString> Legend; // one line each, and the samples' line last
  double FirstStep = 0, Steps = 1;
  int LegendLines = 0;
};

RunPlotView::RunPlotView(const RunWatch& watch, QWidget* parent)
    : QWidget(parent), watch_(watch), menu_(new QMenu(this)), curvesButton_(new QToolButton(this)) {
  // Qt no longer clears the background before a paint, so Paint has to fill the whole area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  sinceRefresh_.start();
  // Axes go by the menu's order, not the order here: spread gets the left axis, smallest distance
  // the right, and the sum of squares only its range in the legend.
  shown_[Spread] = shown_[VelocitySquares] = shown_[SmallestDistance] = true;
  menu_->setObjectName(QStringLiteral("PlotCurves"));
  for (int k = 0; k < CurveCount; ++k) {
    QAction* item = menu_->addAction(CurveName(k));
    item->setCheckable(true);
    item->setChecked(shown_[static_cast<std::size_t>(k)]);
    // Connected after the first setChecked, so building the menu does not call ShowCurve.
    connect(item, &QAction::toggled, this, [this, k](bool on) { ShowCurve(k, on); });
  }
  curvesButton_->setObjectName(QStringLiteral("PlotCurvesButton"));
  curvesButton_->setText(QStringLiteral("Curves"));
  curvesButton_->setFont(UiFont(kFontPixels));
  curvesButton_->setMenu(menu_);
  curvesButton_->setPopupMode(QToolButton::InstantPopup);
  // LayOut and Paint read the button's size to keep its corner free, so it must be set before the
  // first drawing.
  curvesButton_->adjustSize();
}

QString RunPlotView::CurveName(int k) {
  return QStringLiteral("%1 [%2]").arg(QString::fromUtf8(kCurves[k].Name), QString::fromUtf8(kCurves[k].Units));
}

void RunPlotView::ShowCurve(int k, bool on) {
  if (k < 0 || k >= CurveCount) return;
  shown_[static_cast<std::size_t>(k)] = on;
  if (k == Energy) energyShown_(on);
  const auto items = menu_->actions();
  // Setting the item emits toggled, which enters ShowCurve again; there the item already matches
  // and the recursion ends. The energy hook can thus hear the same value twice. Items are found by
  // curve number because the constructor adds them in that order.
  if (items[k]->isChecked() != on) items[k]->setChecked(on);
  update();
}

void RunPlotView::Refresh(bool now) {
  if (!now && sinceRefresh_.elapsed() < kRefreshIntervalMs) {
    // Drawn a little later, so the last state of a run shows too.
    if (!refreshPending_) {
      // One timer serves all requests until it fires. After a repaint at 0 ms, a request at 50 ms
      // is drawn at 250 ms, and others at 60 or 150 ms start no further timer.
      refreshPending_ = true;
      QTimer::singleShot(kRefreshIntervalMs, this, [this] {
        refreshPending_ = false;
        sinceRefresh_.restart();
        update();
      });
    }
    return;
  }
  sinceRefresh_.restart();
  update();
}

// Unlike exec, popup returns at once, so no nested event loop starts here.
void RunPlotView::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

// The order matters: the curves give the legend and the ranges, these give the margins, and what
// the margins leave is the plot's area.
RunPlotView::Layout RunPlotView::LayOut(QSize size, const QFontMetrics& fm) const {
  Layout l;
  const auto& samples = watch_.Samples().Samples();
  for (int k = 0; k < CurveCount; ++k) {
    if (!shown_[static_cast<std::size_t>(k)]) continue;
    l.Shown.push_back(k);
    const Range r = RangeOf(samples, k);
    l.Ranges.push_back(r);
    // Shown already holds this curve, so its size is the curve's place: 1 is the left axis, 2 the
    // right, and later ones have no axis and give their range in figures.
    QString line = CurveName(k);
    if (r.Empty())
      line += k == Energy ? QStringLiteral("  (under E and P, from when it is chosen)") : QStringLiteral("  (none yet)");
    else if (l.Shown.size() > 2)
      line += QStringLiteral("  %1 \u2026 %2").arg(Number(r.Low), Number(r.High));
    else
      line += l.Shown.size() == 1 ? QStringLiteral("  (left axis)") : QStringLiteral("  (right axis)");
    l.Legend.push_back(line);
  }
  l.Legend.push_back(QStringLiteral("step since the last fresh start; one sample covers %1 step%2")
                         .arg(watch_.Samples().StepsPerSample())
                         .arg(watch_.Samples().StepsPerSample() == 1 ? QString() : QStringLiteral("s")));
  // Legend items side by side where they fit, wrapping to the next line.
  const int lineHeight = fm.height();
  int x = 0, lines = 1;
  const int room = std::max(1, size.width() - curvesButton_->width() - 8);
  for (const QString& item : l.Legend) {
    // The 22 pixels are the 16 before the text, where Paint draws the colour line, and a gap of 6
    // after it.
    const int w = fm.horizontalAdvance(item) + 22;
    // An item wider than the room stays on the line it starts, so no empty line comes before it.
    if (x > 0 && x + w > room) {
      ++lines;
      x = 0;
    }
    x += w;
  }
  l.LegendLines = lines;
  // Room for the axes' numbers.
  const auto axisWidth = [&](std::size_t n) {
    if (n >= l.Ranges.size() || l.Ranges[n].Empty()) return 4;
    int widest = 0;
    // Paint must ask for the same ticks and format them the same way, or the numbers would not fit
    // the margin measured here.
    const auto ticks = corvanta::NiceTicks(l.Ranges[n].Low, l.Ranges[n].High, MaxValueTicks(size, fm));
    for (double t : ticks) widest = std::max(widest, fm.horizontalAdvance(TickNumber(t, Spacing(ticks))));
    return widest + kTickLength + 4;
  };
  const int left = axisWidth(0), right = axisWidth(1);
  // The extra half line leaves room for a number centred on a tick at the plot's upper edge.
  const int top = std::max(lines * lineHeight, curvesButton_->height()) + 4 + lineHeight / 2;
  const int bottom = lineHeight + kTickLength + 3;
  l.Area = QRectF(left, top, std::max(1, size.width() - left - right - 1), std::max(1, size.height() - top - bottom));
  if (!samples.empty()) {
    l.FirstStep = static_cast<double>(samples.front().Step);
    const double last = static_cast<double>(samples.back().Step + watch_.Samples().StepsPerSample() - 1);
    // The last sample may not be full yet. With 4 steps per sample, a last sample from step 96 and
    // a run at step 97, the axis ends at 97, not 99. At step 0 alone the span would be 0, hence
    // the 1.
    l.Steps = std::max(1.0, std::min(last, static_cast<double>(watch_.Steps())) - l.FirstStep);
  }
  return l;
}

QPolygonF RunPlotView::CurvePoints(int k) const {
  QPolygonF points;
  if (k < 0 || k >= CurveCount || !shown_[static_cast<std::size_t>(k)]) return points;
  const auto& samples = watch_.Samples().Samples();
  const Layout l = LayOut(size(), QFontMetrics(UiFont(kFontPixels)));
  // The curve is found for certain: it was checked as shown above, and LayOut lists every shown
  // curve.
  const auto at = std::find(l.Shown.begin(), l.Shown.end(), k) - l.Shown.begin();
  const Range r = l.Ranges[static_cast<std::size_t>(at)];
  if (r.Empty() || samples.size() < 2) return points;
  for (const auto& s : samples) {
    const double v = ValueOf(s.At, k);
    // Skipped values leave no gap in the points returned, whereas Paint breaks its line there.
    if (!std::isfinite(v)) continue;
    const double x = l.Area.left() + l.Area.width() * (static_cast<double>(s.Step) - l.FirstStep) / l.Steps;
    // Widget y grows downwards, so heights are taken off the bottom: 15 in a range of 10 to 20
    // lies halfway up.
    points << QPointF(x, l.Area.bottom() - l.Area.height() * (v - r.Low) / (r.High - r.Low));
  }
  return points;
}

void RunPlotView::Paint(QPainter& painter, QSize size) const {
  const QFont font = UiFont(kFontPixels);
  painter.setFont(font);
  const QFontMetrics fm(font);
  painter.fillRect(QRect(QPoint(0, 0), size), PaletteColour(palette::White));
  const Layout l = LayOut(size, fm);
  const auto& samples = watch_.Samples().Samples();
  const QColor black = PaletteColour(palette::Black), silver = PaletteColour(palette::Silver);

  // The legend.
  int x = 2, y = 2;
  // The button's room stays free in an image from Render too, though no button is drawn there.
  const int room = std::max(1, size.width() - curvesButton_->width() - 8);
  for (std::size_t n = 0; n < l.Legend.size(); ++n) {
    const int w = fm.horizontalAdvance(l.Legend[n]) + 22;
    if (x > 2 && x + w > room) {
      x = 2;
      y += fm.height();
    }
    const int middle = y + fm.height() / 2;
    // The last legend line describes the samples and has no curve, so it gets no colour line.
    if (n < l.Shown.size()) {
      painter.setPen(QPen(PaletteColour(kCurves[l.Shown[n]].Colour), 2));
      painter.drawLine(x, middle, x + 12, middle);
    }
    painter.setPen(black);
    painter.drawText(QRect(x + 16, y, w - 16, fm.height()), Qt::AlignVCenter | Qt::AlignLeft, l.Legend[n]);
    x += w;
  }

  // The axes: steps below, the first curve's scale left, the second's right.
  const QRectF a = l.Area;
  painter.setPen(silver);
  painter.drawRect(a);
  const int maxStepTicks = std::max(2, static_cast<int>(a.width()) / (fm.horizontalAdvance(QStringLiteral("0000000")) + 8));
  for (double t : corvanta::NiceTicks(l.FirstStep, l.FirstStep + l.Steps, maxStepTicks)) {
    const double px = a.left() + a.width() * (t - l.FirstStep) / l.Steps;
    painter.setPen(black);
    painter.drawLine(QPointF(px, a.bottom()), QPointF(px, a.bottom() + kTickLength));
    const QString text = QString::number(t, 'f', 0);
    const int w = fm.horizontalAdvance(text);
    // Near the edges the number moves inwards while its tick stays at the true step.
    const double left = std::clamp(px - w / 2.0, 0.0, static_cast<double>(size.width() - w));
    painter.drawText(QPointF(left, a.bottom() + kTickLength + fm.ascent() + 1), text);
  }
  const int maxValueTicks = MaxValueTicks(size, fm);
  for (std::size_t n = 0; n < std::min<std::size_t>(2, l.Shown.size()); ++n) {
    const Range r = l.Ranges[n];
    // An empty range still has infinite ends, from which no scale can be made.
    if (r.Empty()) continue;
    const QColor colour = PaletteColour(kCurves[l.Shown[n]].Colour);
    const auto ticks = corvanta::NiceTicks(r.Low, r.High, maxValueTicks);
    for (double t : ticks) {
      const double py = a.bottom() - a.height() * (t - r.Low) / (r.High - r.Low);
      const QString text = TickNumber(t, Spacing(ticks));
      painter.setPen(colour);
      if (n == 0) {
        painter.drawLine(QPointF(a.left() - kTickLength, py), QPointF(a.left(), py));
        painter.drawText(QRectF(0, py - fm.height() / 2.0, a.left() - kTickLength - 1, fm.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
      } else {
        painter.drawLine(QPointF(a.right(), py), QPointF(a.right() + kTickLength, py));
        painter.drawText(QRectF(a.right() + kTickLength + 2, py - fm.height() / 2.0, size.width(), fm.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
      }
    }
  }

  // The curves: each sample's band from its smallest to its largest value,
  // and the line through the values at the samples' first steps.
  painter.setClipRect(a.adjusted(0, -1, 1, 1));
  // Later curves are painted over earlier ones, and the clip keeps them all off the axes' numbers.
  for (std::size_t n = 0; n < l.Shown.size(); ++n) {
    const int k = l.Shown[n];
    const Range r = l.Ranges[n];
    if (r.Empty()) continue;
    QColor colour = PaletteColour(kCurves[k].Colour);
    const auto toY = [&](double v) { return a.bottom() - a.height() * (v - r.Low) / (r.High - r.Low); };
    const auto toX = [&](double step) { return a.left() + a.width() * (step - l.FirstStep) / l.Steps; };
    QColor band = colour;
    band.setAlpha(90);
    painter.setPen(QPen(band, 1));
    for (const auto& s : samples) {
      const double low = ValueOf(s.Low, k), high = ValueOf(s.High, k);
      if (!std::isfinite(low) || !std::isfinite(high)) continue;
      const double px = toX(static_cast<double>(s.Step));
      painter.drawLine(QPointF(px, toY(low)), QPointF(px, toY(high)));
    }
    painter.setPen(QPen(colour, 1));
    QPolygonF line;
    for (const auto& s : samples) {
      const double v = ValueOf(s.At, k);
      if (!std::isfinite(v)) {
        // A missing value ends the piece so far, so the line never bridges a gap: 1, 2, NaN, 4, 5
        // gives two pieces, the second drawn after the loop.
        painter.drawPolyline(line);
        line.clear();
        continue;
      }
      line << QPointF(toX(static_cast<double>(s.Step)), toY(v));
    }
    painter.drawPolyline(line);
  }
}

QImage RunPlotView::Render(QSize size) const {
  // The new image's pixels are uninitialised; the white fill at the start of Paint covers them.
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  Paint(painter, size);
  return image;
}

void RunPlotView::paintEvent(QPaintEvent*) {
  // No layout manages the button, so each paint puts it in the right corner for the current width.
  curvesButton_->move(width() - curvesButton_->width() - 2, 1);
  QPainter painter(this);
  Paint(painter, size());
}
