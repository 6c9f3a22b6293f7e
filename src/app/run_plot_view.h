#pragma once
// The Plot page: the run since the last fresh start drawn against the step
// count. The curves shown are chosen in the page's menu (a right click, or
// the Curves button); where everything goes is the core's PlotLayout, and
// this widget only paints it: each sample as the band between the smallest
// and the largest value inside it with the line through its first step's
// value, so peaks shorter than a sample show. The samples are at most the
// buffer's capacity, so a drawing takes the same time however long the run.

#include <QElapsedTimer>
#include <QImage>
#include <QPolygonF>
#include <QWidget>
#include <functional>
#include <utility>

#include "core/plot_layout.h"

class QMenu;
class QPainter;
class QToolButton;
class RunWatch;

class RunPlotView : public QWidget {
  Q_OBJECT

 public:
  explicit RunPlotView(const RunWatch& watch, QWidget* parent = nullptr);

  // Asks for a repaint, at most a few times a second unless `now`; one held
  // back is made when the interval has passed.
  void Refresh(bool now = false);

  bool CurveShown(int k) const { return choice_.Shown[static_cast<std::size_t>(k)]; }
  void ShowCurve(int k, bool on);
  // The horizontal axis: the step or t.
  void ShowAgainst(corvanta::PlotHorizontal kind);
  const corvanta::PlotChoice& Choice() const { return choice_; }
  // The curve's name with its units, as the legend and the menu say it.
  static QString CurveName(int k);

  // The layout of the plot at a size, in the page's font.
  corvanta::PlotLayout LayOut(QSize size) const;
  // The curve k through each sample's first-step value as widget points,
  // in step order; empty without two samples with a value or when the curve
  // is not shown.
  QPolygonF CurvePoints(int k) const;
  // The plot drawn at any size (Export Plot draws it larger).
  QImage Render(QSize size) const;

 signals:
  // Refresh was asked for (the plot window follows the page).
  void refreshAsked(bool now);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Paint(QPainter& painter, QSize size) const;

  const RunWatch& watch_;
  QElapsedTimer sinceRefresh_;
  bool refreshPending_ = false;
  corvanta::PlotChoice choice_ = corvanta::PlotChoice::AtStart();
  QMenu* menu_;
  QToolButton* curvesButton_;
};
