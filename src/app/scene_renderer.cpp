/*
 * Turns the world's state into pixels of the picture area. DrawScene projects the pondons and puts
 * them on a cleared ground or, with trails on, on the trail image, which ExtendTrails first brings
 * up to date. TrackStep does that same update without showing anything; changed_ and trailsAfresh_
 * carry what it did to the next DrawScene. The 3-D paths in paths_ are the lasting record, while
 * trails_ is a drawing of them for one view, made anew when the view key differs. DrawFigure fills
 * the same screen coordinates from the spiral's points.
 */
#include "app/scene_renderer.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "app/picture_area.h"
#include "app/ui_style.h"
#include "app/window_fonts.h"
#include "core/figures.h"
#include "core/live_pondons.h"
#include "core/palette.h"
#include "core/slot_array.h"
#include "core/view.h"

namespace palette = corvanta::palette;

// The world, picture and window are kept by reference, so they must outlive the renderer.
SceneRenderer::SceneRenderer(corvanta::WorldState& world, PictureArea& picture,
                             const QWidget& window, std::function<QSize()> clearSize)
    : world_(world), picture_(picture), window_(window), clearSize_(std::move(clearSize)) {}

void SceneRenderer::ClearPicture() {
  // Asked for at every clear, so the rectangle follows the window as it is now.
  const QSize size = clearSize_();
  picture_.FillRect(size.width(), size.height(), PaletteColour(palette::Black));
  picture_.Present();
}

void SceneRenderer::DrawNumber(std::int64_t x, std::int64_t y, int n) {
  // Far outside the picture a number is not drawn (it would not show).
  if (x < -1000 || y < -1000 || x > picture_.width() || y > picture_.height()) return;
  // The bounds test above leaves values that fit an int, so the casts lose nothing. Callers add
  // the offset in 64 bits because a screen coordinate near the 32-bit limit would overflow.
  picture_.DrawText(static_cast<int>(x), static_cast<int>(y), QString::number(n), NumberFont(),
                    PaletteColour(palette::Lime), PaletteColour(palette::Black));
}

QFont SceneRenderer::LargeNumberFont() { return ChosenFont(QStringLiteral("DejaVu Sans Mono"), 12, true); }

// With large points the offset is 5 / 2 + 2 = 4 to the right and 5 / 2 = 2 up.
QPoint SceneRenderer::NumberOffset() const {
  return largePoints_ ? QPoint(kLargeNumberDX, kLargeNumberDY)
                      : QPoint(corvanta::SceneNumberOffset, corvanta::SceneNumberOffset);
}

QFont SceneRenderer::NumberFont() const { return largePoints_ ? LargeNumberFont() : window_.font(); }

// Measures with the offset and font DrawNumber's callers use in the scene. A large-point number
// starts 2 pixels above its pondon, so a cell 14 high reaches 12 below it.
QSize SceneRenderer::NumberReach() const {
  QFont font = NumberFont();
  font.setStyleStrategy(QFont::NoAntialias);  // as the picture draws its texts
  const QFontMetrics metrics(font);
  const QPoint at = NumberOffset();
  return {at.x() + metrics.horizontalAdvance(QStringLiteral("48")), at.y() + metrics.height()};
}

namespace {

// Past this many changed rectangles between two drawings, the next drawing
// copies the whole trail image instead.
constexpr std::size_t kMostChangesKept = 4096;

}  // namespace

void SceneRenderer::SetTrails(bool on) {
  // Runs when switching off too, which frees the image and forgets the paths.
  trailsOn_ = on;
  RestartTrails();
}

// The null image makes the next ExtendTrails draw afresh, so trailsView_ can keep its old value.
// Emptying paths_ also sets every Stride back to 1.
void SceneRenderer::RestartTrails() {
  trails_ = QImage();
  changed_.clear();
  trailKnown_ = {};
  paths_ = {};
}

SceneRenderer::ViewKey SceneRenderer::CurrentViewKey() const {
  return {world_.SceneAngles, world_.Scale,   world_.ShiftX, world_.ShiftY,
          world_.CentreX,     world_.CentreY, picture_.image().size()};
}

namespace {

// The pixel of a 3-D point through the scene's matrix, if it has one.
std::optional<QPoint> TrailPixel(const corvanta::WorldState& w, const corvanta::Point3& p) {
  // The turned X and Z make the picture; the turned Y is the depth and is dropped.
  const corvanta::Point3 t = corvanta::RotatePoint(w.RotMatrix, p.X, p.Y, p.Z);
  const auto x = corvanta::ScreenCoordinate(w.CentreX, t.X, w.Scale, w.ShiftX);
  const auto y = corvanta::ScreenCoordinate(w.CentreY, t.Z, w.Scale, w.ShiftY);
  if (!x || !y) return std::nullopt;
  return QPoint(*x, *y);
}

}  // namespace

// Expects trailsView_ to hold the current view already, as ExtendTrails sets it just before.
void SceneRenderer::DrawTrailsAfresh() {
  trails_ = QImage(trailsView_.Size, QImage::Format_RGB32);
  trails_.setDevicePixelRatio(picture_.image().devicePixelRatio());
  trails_.fill(PaletteColour(palette::Black));
  trailKnown_ = {};
  const QRgb green = PaletteColour(palette::Green).rgb();
  for (int i = 1; i <= corvanta::MaxPondons; ++i) {
    const Trail& t = paths_[i];
    std::optional<QPoint> previous;
    const auto through = [&](const corvanta::Point3& p) {
      const auto at = TrailPixel(world_, p);
      // Because previous is replaced even when the point has no pixel, a gap ends the line, and
      // the next point with a pixel starts a new one.
      if (previous && at) DrawPixelLine(trails_, previous->x(), previous->y(), at->x(), at->y(), green);
      previous = at;
    };
    for (const corvanta::Point3& p : t.Points) through(p);
    // Points holds one position in every Stride, so the line would stop short of the pondon
    // without Last.
    if (t.HasLast) through(t.Last);
    // The next step's segment starts where the path ends.
    if (t.HasLast && previous && world_.Present[i] != 0) {
      trailKnown_[i] = 1;
      trailX_[i] = previous->x();
      trailY_[i] = previous->y();
    }
  }
}

void SceneRenderer::AddTrailsTo(corvanta::ViewBox& box) const {
  if (!trailsOn_) return;
  // Makes its own matrix from the angles instead of reading RotMatrix. Scale and shift stay out,
  // as the box is in turned coordinates.
  const corvanta::RotationMatrix m = corvanta::MakeRotationMatrix(world_.SceneAngles);
  for (int i = 1; i <= corvanta::MaxPondons; ++i) {
    for (const corvanta::Point3& p : paths_[i].Points) {
      const corvanta::Point3 t = corvanta::RotatePoint(m, p.X, p.Y, p.Z);
      box.Add(t.X, t.Z);
    }
  }
}

namespace {

// The device pixels a DrawPixelLine from (x0, y0) to (x1, y1) may set in
// image, or more.
QRect LineBounds(const QImage& image, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  const qreal ratio = image.devicePixelRatio();
  // The width of one logical pixel in device pixels, at least 1; it widens the bounds on every
  // side against rounding.
  const std::int64_t stamp = std::max<std::int64_t>(1, std::llround(ratio));
  const auto clampX = [&](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, image.width())); };
  const auto clampY = [&](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, image.height())); };
  const int left = clampX(DevicePixel(std::min(x0, x1), ratio) - stamp);
  const int top = clampY(DevicePixel(std::min(y0, y1), ratio) - stamp);
  const int right = clampX(DevicePixel(std::int64_t{std::max(x0, x1)} + 1, ratio) + stamp);
  const int bottom = clampY(DevicePixel(std::int64_t{std::max(y0, y1)} + 1, ratio) + stamp);
  // QRect's corners are inclusive, hence the - 1. At ratio 1, a line from x = 10 to 14 gives left
  // 9 and right 16, so columns 9 to 15.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

bool SceneRenderer::ExtendTrails(const corvanta::SlotArray<corvanta::FlagByte>& drawable) {
  const ViewKey view = CurrentViewKey();
  // The paths in 3-D: a point every Stride steps, the latest always.
  for (int i = 1; i <= corvanta::MaxPondons; ++i) {
    Trail& t = paths_[i];
    if (world_.Present[i] == 0) {
      // HasLast makes this happen once per death: the path's true end is kept, then a break
      // follows. The next live position is kept at once, whatever Tick says.
      if (t.HasLast) {
        t.Points.push_back(t.Last);
        t.Points.push_back({NAN, NAN, NAN});
        t.HasLast = false;
      }
      continue;
    }
    const corvanta::Point3 now{world_.FigX[i], world_.FigY[i], world_.FigZ[i]};
    // A drawing without a step between (a view command) moves nothing.
    if (t.HasLast && now.X == t.Last.X && now.Y == t.Last.Y && now.Z == t.Last.Z) continue;
    // With Stride 4, Tick passes 1, 2 and 3 without keeping a point and keeps one at 4.
    if (!t.HasLast || ++t.Tick >= t.Stride) {
      t.Points.push_back(now);
      t.Tick = 0;
      if (t.Points.size() >= TrailCapacity) {
        // Every other point goes, and from now on one in twice as many steps.
        std::size_t kept = 0;
        // Of 2048 points, indexes 0, 2, ... 2046 stay, 1024 in all. With Stride 1, Tick then
        // becomes 1 and Stride 2, so the next step is kept, two steps after index 2046.
        for (std::size_t k = 0; k < t.Points.size(); k += 2) t.Points[kept++] = t.Points[k];
        t.Points.resize(kept);
        t.Tick = t.Stride;  // the point dropped last was one old stride after the last kept
        t.Stride *= 2;
      }
    }
    t.HasLast = true;
    t.Last = now;
  }
  // Tested after the paths have grown, so the fresh drawing already contains this step and needs
  // no segment of its own.
  if (trails_.isNull() || !(view == trailsView_)) {
    // A new view: the paths drawn through it, the latest positions included.
    trailsView_ = view;
    DrawTrailsAfresh();
    return false;
  }
  const QRgb green = PaletteColour(palette::Green).rgb();
  for (int i = 1; i <= corvanta::MaxPondons; ++i) {
    // Forgetting the last pixel keeps a later reappearance from being joined to it by a straight
    // line.
    if (world_.Present[i] == 0 || drawable[i] == 0) {
      trailKnown_[i] = 0;
      continue;
    }
    const std::int32_t x = world_.ScreenX[i], y = world_.ScreenY[i];
    if (trailKnown_[i] != 0) {
      DrawPixelLine(trails_, trailX_[i], trailY_[i], x, y, green);
      changed_.push_back(LineBounds(trails_, trailX_[i], trailY_[i], x, y));
    }
    trailKnown_[i] = 1;
    trailX_[i] = x;
    trailY_[i] = y;
  }
  return true;
}

void SceneRenderer::DrawScene() {
  corvanta::SlotArray<corvanta::FlagByte> drawable{};
  corvanta::ProjectScene(world_, drawable);
  if (trailsOn_) {
    // The trail image is the picture's ground: copied whole after a new
    // view, else only where it changed or the last drawing covered it.
    picture_.TakeWidgetSize();
    // ExtendTrails must stay the left operand: on the right, a set trailsAfresh_ would skip it and
    // this step would be missing from the trails.
    const bool extended = ExtendTrails(drawable) && !trailsAfresh_;
    picture_.ShowLayer(trails_, extended ? &changed_ : nullptr);
    changed_.clear();
    trailsAfresh_ = false;
  } else {
    ClearPicture();
  }
  const QColor lime = PaletteColour(palette::Lime);
  for (const int i : corvanta::LivePondons(world_)) {
    if (drawable[i] == 0) continue;
    if (largePoints_)
      picture_.FillDisc(world_.ScreenX[i], world_.ScreenY[i], kLargePoint, lime);
    else
      picture_.SetPixel(world_.ScreenX[i], world_.ScreenY[i], lime);
  }
  // A second loop, so that numbers lie over all the points and no later point covers them.
  if (showNumbers_ != 0) {
    const QPoint at = NumberOffset();
    for (const int i : corvanta::LivePondons(world_))
      if (drawable[i] != 0)
        DrawNumber(std::int64_t{world_.ScreenX[i]} + at.x(), std::int64_t{world_.ScreenY[i]} + at.y(), i);
  }
  picture_.Present();
}

void SceneRenderer::TrackStep() {
  if (!trailsOn_) return;
  corvanta::SlotArray<corvanta::FlagByte> drawable{};
  corvanta::ProjectScene(world_, drawable);
  picture_.TakeWidgetSize();
  // Once set, trailsAfresh_ lasts until DrawScene, even if later steps extend the image normally.
  // The rectangles can go because a whole copy covers them.
  if (!ExtendTrails(drawable) || changed_.size() > kMostChangesKept) {
    // The next drawing copies the whole trail image.
    trailsAfresh_ = true;
    changed_.clear();
  }
}

void SceneRenderer::DrawFigure() {
  corvanta::MakeFigureMatrix(world_);
  ClearPicture();
  // ClearPicture has already presented, so another figure kind leaves an empty picture on show.
  if (world_.FigureKind != corvanta::BuiltInFigure::Spiral) return;
  corvanta::SlotArray<corvanta::FlagByte> drawable{};
  // Overwrites the ScreenX and ScreenY the scene uses; DrawScene projects again before reading
  // them.
  corvanta::ProjectFigure(world_, corvanta::SpiralPointCount, drawable);
  const QColor white = PaletteColour(palette::White), red = PaletteColour(palette::Red);
  for (const corvanta::FigureLine& l : corvanta::SpiralLines()) {
    if (drawable[l.From] == 0 || drawable[l.To] == 0) continue;
    picture_.DrawLine(world_.ScreenX[l.From], world_.ScreenY[l.From], world_.ScreenX[l.To],
                      world_.ScreenY[l.To], l.Spine ? white : red);
  }
  if (showNumbers_ != 0) {
    // Figure numbers start on the point's own pixel, without NumberOffset.
    for (int k = 1; k <= corvanta::SpiralPointCount; ++k)
      if (drawable[k] != 0) DrawNumber(world_.ScreenX[k], world_.ScreenY[k], k);
  }
  picture_.Present();
}

void SceneRenderer::RedrawView() {
  if (world_.FigureMode)
    DrawFigure();
  else
    DrawScene();
}
