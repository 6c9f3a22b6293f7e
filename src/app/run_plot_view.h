#pragma once
// The Plot page: the run since the last fresh start drawn against the step
// count, three curves with a scale each (the spread of the pondons, their
// smallest pair distance, the sum of their squared velocities) and a legend
// that names each curve with its range. The samples are at most the buffer's
// capacity, so a drawing takes the same time however long the run.

#include <QElapsedTimer>
#include <QWidget>

class RunWatch;

class RunPlotView : public QWidget {
  Q_OBJECT

 public:
  explicit RunPlotView(const RunWatch& watch, QWidget* parent = nullptr);

  // Asks for a repaint, at most a few times a second unless `now`.
  void Refresh(bool now = false);

  // The curve k (0: spread, 1: smallest distance, 2: squared velocities) as
  // widget points, in step order; empty without two samples.
  QPolygonF Curve(int k) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF PlotArea() const;

  const RunWatch& watch_;
  QElapsedTimer sinceRefresh_;
};
