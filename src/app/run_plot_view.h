#pragma once
// The Plot page: the run since the last fresh start drawn against the step
// count. The curves shown are chosen in the page's menu (a right click, or
// the Curves button); the first shown has its scale on the left axis, the
// second on the right, and the legend names each with its units and its
// range, and says how many steps one sample covers. Each sample is drawn as
// the band between the smallest and the largest value inside it with the
// line through its first step's value, so peaks shorter than a sample
// show. The samples are at most the buffer's capacity, so a drawing takes
// the same time however long the run.

#include <QElapsedTimer>
#include <QImage>
#include <QPolygonF>
#include <QWidget>
#include <array>
#include <functional>
#include <utility>

class QMenu;
class QPainter;
class QToolButton;
class RunWatch;

class RunPlotView : public QWidget {
  Q_OBJECT

 public:
  // The curves, in the menu's order.
  enum Curve {
    Spread,
    SmallestDistance,
    VelocitySquares,
    Momentum,
    MomentumX,
    MomentumY,
    MomentumZ,
    AngularMomentum,
    Energy,
    CurveCount
  };

  explicit RunPlotView(const RunWatch& watch, QWidget* parent = nullptr);

  // Asks for a repaint, at most a few times a second unless `now`; one held
  // back is made when the interval has passed.
  void Refresh(bool now = false);

  bool CurveShown(int k) const { return shown_[static_cast<std::size_t>(k)]; }
  // Told whether the energy curve is shown (it is measured only then).
  void SetEnergyShownHook(std::function<void(bool)> hook) { energyShown_ = std::move(hook); }
  void ShowCurve(int k, bool on);
  // The curve's name with its units, as the legend and the menu say it.
  static QString CurveName(int k);

  // The curve k through each sample's first-step value as widget points,
  // in step order; empty without two samples with a value or when the curve
  // is not shown.
  QPolygonF CurvePoints(int k) const;
  // The plot drawn at any size (Export Plot draws it larger).
  QImage Render(QSize size) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Layout;
  Layout LayOut(QSize size, const QFontMetrics& metrics) const;
  void Paint(QPainter& painter, QSize size) const;

  const RunWatch& watch_;
  QElapsedTimer sinceRefresh_;
  bool refreshPending_ = false;
  std::array<bool, CurveCount> shown_{};
  std::function<void(bool)> energyShown_ = [](bool) {};
  QMenu* menu_;
  QToolButton* curvesButton_;
};
