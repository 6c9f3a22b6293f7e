/*
 * Draws the pondon scene into images, either as one pixel per point with optional slot numbers, or
 * as trails that grow from call to call. Both project the world first and then read the pixels
 * from its screen arrays, so the world passed in is changed. SetPictureView belongs before a fit,
 * since the test whether the extent fits uses the centre set there.
 */
#include "picture/picture.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/live_pondons.h"
#include "core/view.h"
#include "core/view_commands.h"

namespace corvanta::picture {

namespace {

// Points this far outside the picture are not joined into a trail line.
constexpr std::int32_t FarAway = 1 << 20;

bool Near(std::int32_t x, std::int32_t y) { return std::abs(x) < FarAway && std::abs(y) < FarAway; }

// Whether the pixel (x, y) of a point lies inside the picture, the margin
// from its edges.
bool Inside(std::optional<std::int32_t> x, std::optional<std::int32_t> y, int width, int height) {
  // A coordinate without a value counts as outside. With a margin of 10 and a width of 100, x
  // passes from 10 to 89, which leaves 10 pixels free on either side.
  return x && y && *x >= PictureMargin && *x < width - PictureMargin && *y >= PictureMargin &&
         *y < height - PictureMargin;
}

}  // namespace

void SetPictureView(WorldState& w, int width, int height) {
  CentreView(w);
  w.SceneAngles = Angles{};
  w.CentreX = PictureCentre(width);
  w.CentreY = PictureCentre(height);
}

QRect NumberCell(QPoint point, QSize size, const std::vector<QPoint>& points,
                 const std::vector<QRect>& placed, const QRect& picture) {
  const int x = point.x(), y = point.y();
  const int d = SceneNumberOffset, w = size.width(), h = size.height();
  // The + 1 makes the gap equal on both sides: with x = 50, d = 3 and w = 10 the right cell covers
  // 53 to 62 and the left one 38 to 47.
  const QRect places[] = {{x + d, y + d, w, h}, {x + d, y - d - h + 1, w, h},
                          {x - d - w + 1, y + d, w, h}, {x - d - w + 1, y - d - h + 1, w, h}};
  const auto coversAPoint = [&](const QRect& cell) {
    return std::any_of(points.begin(), points.end(), [&](const QPoint& p) { return cell.contains(p); });
  };
  const auto coversANumber = [&](const QRect& cell) {
    return std::any_of(placed.begin(), placed.end(), [&](const QRect& r) { return cell.intersects(r); });
  };
  // The second pass lets a number overlap another number, but still not a point or the picture's
  // edge.
  for (const bool avoidNumbers : {true, false})
    for (const QRect& cell : places)
      if (picture.contains(cell) && !coversAPoint(cell) && !(avoidNumbers && coversANumber(cell)))
        return cell;
  return places[0];
}

bool HoldsExtent(const WorldState& w, const ViewBox& extent, int width, int height) {
  if (extent.Empty) return true;
  for (const Real x : {extent.MinX, extent.MaxX})
    for (const Real z : {extent.MinZ, extent.MaxZ})
      if (!Inside(ScreenCoordinate(w.CentreX, x, w.Scale, w.ShiftX),
                  ScreenCoordinate(w.CentreY, z, w.Scale, w.ShiftY), width, height))
        return false;
  return true;
}

void FitPictureView(WorldState& w, const ViewBox& extent, int width, int height) {
  // A view that already holds the extent keeps its zoom and pan.
  if (!HoldsExtent(w, extent, width, height)) FitViewToBox(w, extent, width, height, PictureMargin);
}

QImage DrawPondons(WorldState& w, const QImage& background, bool numbers) {
  QImage image = background.copy();
  SlotArray<FlagByte> drawable;
  ProjectScene(w, drawable);
  // Gathered before any number is placed, so that each number can avoid the points of later slots
  // too.
  std::vector<QPoint> points;
  for (const int i : LivePondons(w))
    if (drawable[i] != 0 && image.valid(w.ScreenX[i], w.ScreenY[i]))
      points.emplace_back(w.ScreenX[i], w.ScreenY[i]);
  if (numbers) {
    QPainter painter(&image);
    painter.setPen(QColor::fromRgb(PondonColour));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor::fromRgb(BackgroundColour));
    const QFontMetrics metrics = painter.fontMetrics();
    std::vector<QRect> placed;
    for (const int i : LivePondons(w)) {
      // A point just outside the picture may still get a number, as its cell can lie inside.
      if (drawable[i] == 0 || !Near(w.ScreenX[i], w.ScreenY[i])) continue;
      const QString text = QString::number(i);
      const QRect cell = NumberCell(QPoint(w.ScreenX[i], w.ScreenY[i]),
                                    QSize(metrics.horizontalAdvance(text), metrics.height()), points, placed,
                                    image.rect());
      placed.push_back(cell);
      // drawText takes the baseline, hence the ascent below the cell's top.
      painter.drawText(QPoint(cell.left(), cell.top() + metrics.ascent()), text);
    }
  }
  // After the numbers, whose opaque background could otherwise hide a point when no free cell was
  // found.
  for (const QPoint& p : points) image.setPixel(p, PondonColour);
  return image;
}

Trails::Trails(int width, int height) : image_(width, height, QImage::Format_RGB32) {
  image_.fill(BackgroundColour);
}

void Trails::Add(WorldState& w) {
  SlotArray<FlagByte> drawable;
  ProjectScene(w, drawable);
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor::fromRgb(TrailColour), 0));
  // Goes through dead slots as well, unlike DrawPondons, because known_ has to be cleared for a
  // slot that is no longer drawn; otherwise its next appearance would be joined to its old place.
  for (int i = 1; i <= LastVisitedSlot(w); ++i) {
    if (w.Present[i] != 0) extent_.Add(w.ViewX[i], w.ViewZ[i]);
    if (drawable[i] == 0) {
      known_[i] = 0;
      continue;
    }
    const std::int32_t x = w.ScreenX[i], y = w.ScreenY[i];
    if (known_[i] != 0 && (x != lastX_[i] || y != lastY_[i])) {
      if (Near(x, y) && Near(lastX_[i], lastY_[i])) painter.drawLine(lastX_[i], lastY_[i], x, y);
    } else if (known_[i] == 0 && image_.valid(x, y)) {
      painter.drawPoint(x, y);
    }
    // Remembered even when nothing was drawn: a line can then enter from outside the picture,
    // while a step to a far point and the step back both stay unjoined.
    known_[i] = 1;
    lastX_[i] = x;
    lastY_[i] = y;
  }
}

}  // namespace corvanta::picture
