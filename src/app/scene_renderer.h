#pragma once
// The drawings of the picture area: the live pondons as lime points (the
// scene), the tetrahedron spiral as a line drawing (the figure), each
// optionally numbered, drawn into the area's image from the world's view.

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/point3.h"
#include "core/view_fit.h"

#include "core/slot_array.h"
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
  corvanta::FlagByte ShowNumbers() const { return showNumbers_; }
  void SetShowNumbers(corvanta::FlagByte on) { showNumbers_ = on; }

  // Large points (off at first): each pondon a filled disc kLargePoint
  // pixels across, its number beside the disc, and every number in a font
  // whose digits read apart at its size. Off, the picture is the plain one:
  // one pixel a pondon, numbers in the window's font.
  static constexpr int kLargePoint = 5;
  bool LargePoints() const { return largePoints_; }
  void SetLargePoints(bool on) { largePoints_ = on; }
  // Where a large point's number starts, from the pondon's pixel: one
  // pixel past the disc's right edge, its cell's top level with the disc's.
  static constexpr int kLargeNumberDX = kLargePoint / 2 + 2;
  static constexpr int kLargeNumberDY = -(kLargePoint / 2);
  // The numbers' font with large points.
  static QFont LargeNumberFont();
  // How far right of and below a pondon's pixel its number's cell reaches at
  // most (the widest number, "48"), as the numbers are drawn now: Fit
  // leaves that much room.
  QSize NumberReach() const;

  void ClearPicture();
  // The scene's projection, then the live pondons that have a pixel.
  void DrawScene();
  // A step that no one will see drawn (a run between two presentations):
  // with the trails on, its positions extend them as DrawScene would; the
  // next DrawScene shows all that changed since the last one, so its picture
  // is the one a drawing after every step gives.
  void TrackStep();
  // The figure's projection (it turns the figure's points), then its lines.
  void DrawFigure();
  // The figure in figure mode, else the scene.
  void RedrawView();

  // Trails: each live pondon's path since the trails last started, drawn
  // green under the points. They start again from the current positions
  // when they are switched on and after RestartTrails (a fresh world). The
  // path is kept in 3-D (at most TrailCapacity points a slot, thinned
  // evenly when full, and the slot's latest position): a turn, zoom, pan,
  // centre, Fit or new size draws it afresh through the new view. Between
  // two changes of the view each step adds its segment to the drawing.
  static constexpr std::size_t TrailCapacity = 2048;
  struct Trail {
    std::vector<corvanta::Point3> Points;  // a NaN point breaks the path (the slot was not live)
    std::int64_t Stride = 1;               // a point kept every Stride steps
    std::int64_t Tick = 0;                 // steps since the last point kept
    bool HasLast = false;
    corvanta::Point3 Last;                 // the latest position, where the path ends
  };
  bool Trails() const { return trailsOn_; }
  void SetTrails(bool on);
  void RestartTrails();
  const QImage& TrailImage() const { return trails_; }
  const corvanta::SlotArray<Trail>& TrailPaths() const { return paths_; }
  // The trails' points as the current view turns them (RotMatrix of the
  // scene), for Fit.
  void AddTrailsTo(corvanta::ViewBox& box) const;

 private:
  // What the scene's pixels depend on besides the pondons.
  struct ViewKey {
    corvanta::Angles Turn;
    corvanta::Real Scale = 0, ShiftX = 0, ShiftY = 0;
    std::int32_t CentreX = 0, CentreY = 0;
    QSize Size;
    bool operator==(const ViewKey&) const = default;
  };
  ViewKey CurrentViewKey() const;
  // The positions of this drawing extend the trails; false when the trail
  // image was drawn afresh, else changed_ holds where it changed since the
  // last DrawScene.
  bool ExtendTrails(const corvanta::SlotArray<corvanta::FlagByte>& drawable);
  // The trail image drawn anew from the 3-D paths through the current view.
  void DrawTrailsAfresh();

  // The number n with its corner at (x, y), unless that is far outside.
  void DrawNumber(std::int64_t x, std::int64_t y, int n);
  // Where a number's cell starts from its point's pixel, and its font.
  QPoint NumberOffset() const;
  QFont NumberFont() const;

  corvanta::WorldState& world_;
  PictureArea& picture_;
  const QWidget& window_;
  std::function<QSize()> clearSize_;
  corvanta::FlagByte showNumbers_ = 0;
  bool largePoints_ = false;

  bool trailsOn_ = false;
  QImage trails_;  // black where no trail runs
  ViewKey trailsView_;
  corvanta::SlotArray<Trail> paths_{};
  corvanta::SlotArray<corvanta::FlagByte> trailKnown_{};  // the slot's last drawn point is below
  corvanta::SlotArray<std::int32_t> trailX_{}, trailY_{};
  std::vector<QRect> changed_;  // of the trail image since the last drawing, device pixels
  bool trailsAfresh_ = false;   // the trail image was drawn afresh since the last drawing
};
