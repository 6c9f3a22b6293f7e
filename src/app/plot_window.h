#pragma once
// View > Plot Window: the plot in a window of its own that can be made any
// size, drawn from the same samples as the Plot page, with its own choice
// of curves (the page's when it first opens). It stays above the main
// window and closes with it.

#include <QWidget>

class RunPlotView;
class RunWatch;

class PlotWindow : public QWidget {
  Q_OBJECT

 public:
  // The size it opens at.
  static constexpr QSize kStartSize{820, 460};

  PlotWindow(const RunWatch& watch, const RunPlotView& page, QWidget* owner);

  RunPlotView* Plot() const { return plot_; }

 signals:
  // Shown or hidden (closed).
  void visibilityChanged(bool shown);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  const RunPlotView& page_;
  RunPlotView* plot_;
  bool opened_ = false;
};
