/*
 * Paints a run's sampled quantities as curves with a legend, axes and a menu for choosing what is
 * shown. A menu action changes choice_ and asks for a repaint; Paint then has LayOut turn the
 * watch's samples, that choice and the text sizes into a PlotLayout, and draws what the layout
 * places. Reading the samples through watch_ first completes a sample still to be measured, so
 * painting works on the run's latest state. Render sends the same Paint to an image of another
 * size. Refresh limits how often a run repaints the widget, while menu choices call update()
 * directly.
 */
#include "app/run_plot_view.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/run_watch.h"
#include "app/ui_style.h"
#include "core/palette.h"

namespace palette = corvanta::palette;
using corvanta::kPlotQuantities;
using corvanta::PlotLayout;

namespace {

constexpr qint64 kRefreshIntervalMs = 200;
constexpr int kFontPixels = 10;

QColor CurveColour(int k) { return PaletteColour(kPlotQuantities[static_cast<std::size_t>(k)].Colour); }

QRectF ToRect(const corvanta::PlotRect& r) { return QRectF(r.Left, r.Top, r.Width, r.Height); }

QString Text(const std::string& s) { return QString::fromStdString(s); }

// A curve's pen: the first of curves drawn on each other solid and thin,
// the others dashed, each with its dashes in its own place of a period.
QPen CurvePen(const corvanta::PlotCurveLayout& c) {
  QPen pen(CurveColour(c.Curve), 1);
  if (c.DashRank == 0) return pen;
  pen.setWidth(2);  // the pattern counts in widths: dashes of 4 pixels
  pen.setDashPattern({2.0, 2.0 * (c.GroupSize - 1)});
  // The offset starts the pattern partway, which moves the first dash along by 2 * DashRank
  // widths. With GroupSize 3 the period is 6 widths (12 pixels): rank 1 has offset 4, so its dash
  // begins at pixel 4; rank 2 has offset 2 and begins at pixel 8. Pixels 0 to 4 are left to the
  // solid curve underneath.
  pen.setDashOffset(2.0 * (c.GroupSize - c.DashRank));
  return pen;
}

}  // namespace

RunPlotView::RunPlotView(const RunWatch& watch, QWidget* parent)
    : QWidget(parent), watch_(watch), menu_(new QMenu(this)), curvesButton_(new QToolButton(this)) {
  // Qt does not erase the background before a paint, so Paint has to cover the whole widget
  // itself, which its first fillRect does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Started here because Refresh reads elapsed(), which has no defined value on a timer that was
  // never started.
  sinceRefresh_.start();
  menu_->setObjectName(QStringLiteral("PlotCurves"));
  // The curves go into the menu before anything else, so action k is curve k; ShowCurve indexes
  // the actions by that.
  for (int k = 0; k < corvanta::PlotCurveCount; ++k) {
    QAction* item = menu_->addAction(CurveName(k));
    item->setCheckable(true);
    item->setChecked(CurveShown(k));
    connect(item, &QAction::toggled, this, [this, k](bool on) { ShowCurve(k, on); });
  }
  menu_->addSeparator();
  auto* axis = new QActionGroup(menu_);
  for (const auto& [kind, caption, name] :
       {std::tuple{corvanta::PlotHorizontal::Step, "Against the step", "PlotAgainstStep"},
        std::tuple{corvanta::PlotHorizontal::Time, "Against t", "PlotAgainstTime"}}) {
    QAction* item = menu_->addAction(QString::fromLatin1(caption));
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(true);
    item->setChecked(choice_.Horizontal == kind);
    item->setActionGroup(axis);
    // The init-capture copies kind because C++17 does not let a lambda capture a structured
    // binding by name.
    connect(item, &QAction::triggered, this, [this, kind = kind] { ShowAgainst(kind); });
  }
  curvesButton_->setObjectName(QStringLiteral("PlotCurvesButton"));
  curvesButton_->setText(QStringLiteral("Curves"));
  curvesButton_->setFont(UiFont(kFontPixels));
  curvesButton_->setMenu(menu_);
  curvesButton_->setPopupMode(QToolButton::InstantPopup);
  // Sized after its text, font and menu are set: LayOut passes this size to the layout, and
  // resizeEvent places the button by it.
  curvesButton_->adjustSize();
}

QString RunPlotView::CurveName(int k) {
  const auto& q = kPlotQuantities[static_cast<std::size_t>(k)];
  if (*q.Units == '\0') return QString::fromUtf8(q.Name);
  // The two-argument arg() fills both places in one pass, so a percent sign in a name is not taken
  // for a place marker.
  return QStringLiteral("%1 [%2]").arg(QString::fromUtf8(q.Name), QString::fromUtf8(q.Units));
}

void RunPlotView::ShowCurve(int k, bool on) {
  if (k < 0 || k >= corvanta::PlotCurveCount) return;
  choice_.Shown[static_cast<std::size_t>(k)] = on;
  const auto items = menu_->actions();
  // setChecked emits toggled, which calls this method again; the comparison ends that second call,
  // and also keeps a click in the menu from setting its own item again.
  if (items[k]->isChecked() != on) items[k]->setChecked(on);
  update();
}

void RunPlotView::ShowAgainst(corvanta::PlotHorizontal kind) {
  choice_.Horizontal = kind;
  for (QAction* item : menu_->actions())
    if (item->objectName() == QLatin1String(kind == corvanta::PlotHorizontal::Step ? "PlotAgainstStep" : "PlotAgainstTime"))
      item->setChecked(true);
  update();
}

void RunPlotView::Refresh(bool now) {
  // Emitted before the interval is checked, so a listener hears of requests that this widget holds
  // back too.
  emit refreshAsked(now);
  if (!now && sinceRefresh_.elapsed() < kRefreshIntervalMs) {
    // Drawn a little later, so the last state of a run shows too.
    if (!refreshPending_) {
      refreshPending_ = true;
      // The wait counts from the held request, not from the last repaint: after a repaint at 0 ms,
      // a request at 150 ms is drawn at 350 ms. Requests in between share this timer. One at 210
      // ms is past the interval and repaints at once, and the timer still fires at 350 ms. With
      // this as context, the timer is dropped if the widget is destroyed.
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

// popup() returns at once, where exec() would hold the caller until the menu closes, and with it a
// run that handles its events between steps.
void RunPlotView::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

void RunPlotView::resizeEvent(QResizeEvent* event) {
  curvesButton_->move(width() - curvesButton_->width() - 2, 1);
  QWidget::resizeEvent(event);
}

PlotLayout RunPlotView::LayOut(QSize size) const {
  const QFontMetrics fm(UiFont(kFontPixels));
  corvanta::PlotTextMetrics text;
  // fm is captured by value, so the function stays valid wherever the layout copies it. The view
  // need not end in a null character, hence the explicit length.
  text.Width = [fm](std::string_view s) {
    return fm.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
  };
  text.Height = fm.height();
  return PlotLayout(watch_.Samples(), choice_, size.width(), size.height(), text,
                    {static_cast<double>(curvesButton_->width()), static_cast<double>(curvesButton_->height())});
}

QPolygonF RunPlotView::CurvePoints(int k) const {
  QPolygonF points;
  if (k < 0 || k >= corvanta::PlotCurveCount || !CurveShown(k) || watch_.Samples().Samples().size() < 2)
    return points;
  // Laid out at the widget's present size, so the points match what paintEvent draws. The layout
  // numbers its curves by n, not by k, hence the search.
  const PlotLayout l = LayOut(size());
  for (std::size_t n = 0; n < l.Curves().size(); ++n)
    if (l.Curves()[n].Curve == k)
      for (const corvanta::PlotPoint& p : l.Line(n)) points << QPointF(p.X, p.Y);
  return points;
}

void RunPlotView::Paint(QPainter& painter, QSize size) const {
  // The same font LayOut measures with; a different one here would not fit the boxes the layout
  // made.
  const QFont font = UiFont(kFontPixels);
  painter.setFont(font);
  const QFontMetrics fm(font);
  painter.fillRect(QRect(QPoint(0, 0), size), PaletteColour(palette::White));
  const PlotLayout l = LayOut(size);
  const QColor black = PaletteColour(palette::Black), silver = PaletteColour(palette::Silver);
  const auto text = [&](const corvanta::PlotRect& box, const std::string& s) {
    painter.drawText(ToRect(box), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, Text(s));
  };

  for (const corvanta::PlotLegendItem& item : l.Legend()) {
    // A negative Curve marks an entry without a swatch, drawn as text alone.
    if (item.Curve >= 0) {
      const double middle = item.Box.Top + item.Box.Height / 2;
      QPen pen(CurveColour(item.Curve), 2);
      for (const corvanta::PlotCurveLayout& c : l.Curves())
        if (c.Curve == item.Curve && c.DashRank > 0) pen = CurvePen(c);
      painter.setPen(pen);
      painter.drawLine(QPointF(item.Box.Left, middle), QPointF(item.Box.Left + PlotLayout::kSwatchWidth, middle));
    }
    painter.setPen(black);
    text(item.TextBox, item.Text);
  }

  const QRectF a = ToRect(l.Area());
  painter.setPen(silver);
  painter.drawRect(a);
  painter.setPen(black);
  for (const corvanta::PlotTick& t : l.Horizontal().Ticks) {
    painter.drawLine(QPointF(t.Pixel, a.bottom()), QPointF(t.Pixel, a.bottom() + PlotLayout::kTickLength));
    text(t.LabelBox, t.Label);
  }
  for (const corvanta::PlotAxis& axis : l.ValueAxes()) {
    painter.setPen(CurveColour(axis.Curve));
    const double edge = axis.Left ? a.left() : a.right();
    // Ticks point away from the plot area: to smaller x on the left axis, to larger x on the
    // right. On these axes t.Pixel is a y position.
    const double out = axis.Left ? -PlotLayout::kTickLength : PlotLayout::kTickLength;
    for (const corvanta::PlotTick& t : axis.Ticks) {
      painter.drawLine(QPointF(edge + out, t.Pixel), QPointF(edge, t.Pixel));
      text(t.LabelBox, t.Label);
    }
    if (!axis.Note.empty()) text(axis.NoteBox, axis.Note);
  }

  // The curves: each sample's band from its smallest to its largest value,
  // and the line through the values at the samples' first steps.
  painter.setClipRect(a.adjusted(0, -1, 1, 1));
  // Nothing is pending after LayOut's read, so these are the same samples the layout was made
  // from.
  const auto& samples = watch_.Samples().Samples();
  for (std::size_t n = 0; n < l.Curves().size(); ++n) {
    const corvanta::PlotCurveLayout& c = l.Curves()[n];
    if (c.Empty) continue;
    const QColor colour = CurveColour(c.Curve);
    QColor band = colour;
    band.setAlpha(90);
    painter.setPen(QPen(band, 1));
    for (const corvanta::RunSample& s : samples) {
      const double low = corvanta::PlotValue(s.Low, c.Curve), high = corvanta::PlotValue(s.High, c.Curve);
      // A band with an infinite or NaN end has no place on the axis and is left out; the line
      // below tests its own value separately.
      if (!std::isfinite(low) || !std::isfinite(high)) continue;
      const double x = l.X(s);
      painter.drawLine(QPointF(x, l.Y(n, low)), QPointF(x, l.Y(n, high)));
    }
    painter.setPen(CurvePen(c));
    QPolygonF line;
    for (const corvanta::RunSample& s : samples) {
      const double v = corvanta::PlotValue(s.At, c.Curve);
      // A value that is not finite breaks the line instead of being bridged: 1, 2, NaN, 4, 5 gives
      // one piece through 1 and 2 and another through 4 and 5. Drawing an empty piece, as after
      // two such values in a row, does nothing.
      if (!std::isfinite(v)) {
        painter.drawPolyline(line);
        line.clear();
        continue;
      }
      line << QPointF(l.X(s), l.Y(n, v));
    }
    painter.drawPolyline(line);
  }
}

QImage RunPlotView::Render(QSize size) const {
  // The new image's pixels are uninitialised until Paint fills the whole size with white.
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  Paint(painter, size);
  return image;
}

void RunPlotView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter, size());
}
