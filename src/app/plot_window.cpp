/*
 * Shows a second plot of the same run in a top-level window, which its owner deletes as a child.
 * While visible it follows the page's refresh signal, and each showing brings it up to date. The
 * page must still exist when the window first opens, because its choices are read then.
 */
#include "app/plot_window.h"

#include <QVBoxLayout>

#include "app/run_plot_view.h"

PlotWindow::PlotWindow(const RunWatch& watch, const RunPlotView& page, QWidget* owner)
    : QWidget(owner, Qt::Window), page_(page), plot_(new RunPlotView(watch, this)) {
  setObjectName(QStringLiteral("PlotWindow"));
  setWindowTitle(QStringLiteral("Plot - The Corvanta"));
  plot_->setObjectName(QStringLiteral("WindowPlot"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(plot_);
  resize(kStartSize);
  // The page's refreshes reach this plot too.
  connect(&page, &RunPlotView::refreshAsked, plot_, [this](bool now) {
    // Refreshes are skipped while hidden; showEvent makes up for them.
    if (isVisible()) plot_->Refresh(now);
  });
}

void PlotWindow::showEvent(QShowEvent* event) {
  if (!opened_) {
    // The page's choice of curves, as it is when the window first opens.
    opened_ = true;
    for (int k = 0; k < corvanta::PlotCurveCount; ++k) plot_->ShowCurve(k, page_.CurveShown(k));
    plot_->ShowAgainst(page_.Choice().Horizontal);
  }
  QWidget::showEvent(event);
  plot_->Refresh(true);
  emit visibilityChanged(true);
}

void PlotWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit visibilityChanged(false);
}
