#pragma once
// Pictures of a run, drawn as the window draws the scene: black background,
// each live pondon one lime pixel at its projected position (zero angles,
// the start scale, centre of the picture), optionally numbered; and for the
// picture of a whole run the path of every pondon as a dim green trail
// beneath, in a view that holds every path.

#include <QImage>
#include <QRect>

#include <vector>

#include "core/palette.h"
#include "core/slot_array.h"
#include "core/view_fit.h"
#include "core/world_state.h"

namespace corvanta::picture {

// Sets the view fields of w for a picture of the given size: the start
// scale, SceneAngles zero, no pan, the centre of the picture.
void SetPictureView(WorldState& w, int width, int height);

// Pixels kept free between a fitted picture's paths and its edges.
inline constexpr int PictureMargin = 4;

// Whether every point of the paths' extent (the turned coordinates ViewX
// across, ViewZ down) falls inside the picture, PictureMargin from its
// edges, in the view w has now.
bool HoldsExtent(const WorldState& w, const ViewBox& extent, int width, int height);

// Pans and zooms w's view (set by SetPictureView) so that the picture holds
// the paths' extent: unchanged when it already does, so that the picture is
// the window's; otherwise fitted to it as the window's fit to window is
// (FitViewToBox).
void FitPictureView(WorldState& w, const ViewBox& extent, int width, int height);

// Where the cell of a number of the given size goes beside its point: right
// and below as in the window (SceneNumberOffset away), else right and above,
// left and below, left and above. The first place inside the picture that
// covers none of `points` and meets none of the cells `placed` before wins;
// failing that, the first that covers no point; failing that, the window's.
QRect NumberCell(QPoint point, QSize size, const std::vector<QPoint>& points,
                 const std::vector<QRect>& placed, const QRect& picture);

// The live pondons of w (view set by SetPictureView) over a copy of
// `background` (black when null). Updates ViewX..ScreenY of w. A number is
// put beside its point by NumberCell, and every point is drawn after the
// numbers, so no number hides a point.
QImage DrawPondons(WorldState& w, const QImage& background, bool numbers);

// The trails of a run in w's view: call Add after step 0 and after every
// step. Extent() is every point added, drawn or not.
class Trails {
 public:
  Trails(int width, int height);
  void Add(WorldState& w);
  const QImage& Image() const { return image_; }
  const ViewBox& Extent() const { return extent_; }

 private:
  QImage image_;
  ViewBox extent_;
  SlotArray<FlagByte> known_;  // the slot's last point is in lastX_, lastY_
  SlotArray<std::int32_t> lastX_, lastY_;
};

// The colours of the picture.
inline constexpr QRgb PondonColour = 0xFF000000u | palette::Lime;
inline constexpr QRgb TrailColour = 0xFF000000u | palette::Green;
inline constexpr QRgb BackgroundColour = 0xFF000000u | palette::Black;

}  // namespace corvanta::picture
