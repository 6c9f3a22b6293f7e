#pragma once
// The drawings of the picture area: the live pondons as lime points (the
// scene), the tetrahedron spiral as a line drawing (the figure), each
// optionally numbered, drawn into the area's image from the world's view.

#include <QSize>
#include <cstdint>
#include <functional>

#include "core/world_state.h"

class PictureArea;
class QWidget;

class SceneRenderer {
 public:
  // window: whose font the numbers use. clearSize: the rectangle a clear
  // fills from the corner (0, 0), right and bottom exclusive: the window's
  // outer width and the top of the bottom panel.
  SceneRenderer(corvanta::WorldState& world, PictureArea& picture, const QWidget& window,
                std::function<QSize()> clearSize);

  // Slot and point numbers beside what is drawn (off at first).
  corvanta::Flag ShowNumbers() const { return showNumbers_; }
  void SetShowNumbers(corvanta::Flag on) { showNumbers_ = on; }

  void ClearPicture();
  // The scene's projection, then the live pondons that have a pixel.
  void DrawScene();
  // The figure's projection (it turns the figure's points), then its lines.
  void DrawFigure();
  // The figure in figure mode, else the scene.
  void RedrawView();

 private:
  // The number n with its corner at (x, y), unless that is far outside.
  void DrawNumber(std::int64_t x, std::int64_t y, int n);

  corvanta::WorldState& world_;
  PictureArea& picture_;
  const QWidget& window_;
  std::function<QSize()> clearSize_;
  corvanta::Flag showNumbers_ = 0;
};
