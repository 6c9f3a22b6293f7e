/*
 * Draws projected pondons into images and encodes them. SetPictureView has to come first, because
 * DrawPondons and Trails::Add both project through the view fields of the WorldState they are
 * given. The image of Trails can then serve as the background for DrawPondons, which works on a
 * copy.
 */
#include "batch/picture.h"

#include <QBuffer>
#include <QPainter>

#include <cstdlib>
#include <stdexcept>

#include "core/view.h"
#include "core/view_commands.h"

namespace corvanta::batch {

namespace {

// Points this far outside the picture are not joined into a trail line.
constexpr std::int32_t FarAway = 1 << 20;

bool Near(std::int32_t x, std::int32_t y) { return std::abs(x) < FarAway && std::abs(y) < FarAway; }

}  // namespace

void SetPictureView(WorldState& w, int width, int height) {
  CentreView(w);
  w.SceneAngles = Angles{};
  w.CentreX = PictureCentre(width);
  w.CentreY = PictureCentre(height);
}

QImage DrawPondons(WorldState& w, const QImage& background, bool numbers) {
  QImage image = background.copy();
  SlotArray<Flag> drawable;
  ProjectScene(w, drawable);
  for (int i = 1; i <= w.PondonCount; ++i) {
    if (drawable[i] == 0) continue;
    const int x = w.ScreenX[i], y = w.ScreenY[i];
    if (image.valid(x, y)) image.setPixel(x, y, PondonColour);
  }
  if (numbers) {
    QPainter painter(&image);
    painter.setPen(QColor::fromRgb(PondonColour));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor::fromRgb(BackgroundColour));
    for (int i = 1; i <= w.PondonCount; ++i) {
      if (drawable[i] == 0 || !Near(w.ScreenX[i], w.ScreenY[i])) continue;
      const int left = w.ScreenX[i] + SceneNumberOffset, top = w.ScreenY[i] + SceneNumberOffset;
      // drawText places the baseline, so the ascent is added to make `top` the upper edge of the
      // text.
      painter.drawText(QPoint(left, top + painter.fontMetrics().ascent()), QString::number(i));
    }
  }
  return image;
}

Trails::Trails(int width, int height) : image_(width, height, QImage::Format_RGB32) {
  image_.fill(BackgroundColour);
}

void Trails::Add(WorldState& w) {
  SlotArray<Flag> drawable;
  ProjectScene(w, drawable);
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor::fromRgb(TrailColour), 0));
  for (int i = 1; i <= w.PondonCount; ++i) {
    if (drawable[i] == 0) {
      // Forgetting the slot keeps a later return from being joined to the place where it vanished.
      known_[i] = 0;
      continue;
    }
    const std::int32_t x = w.ScreenX[i], y = w.ScreenY[i];
    // A move from (10, 10) to (12, 10) draws a line, a slot at rest draws nothing, and one without
    // a known last point starts with a dot.
    if (known_[i] != 0 && (x != lastX_[i] || y != lastY_[i])) {
      if (Near(x, y) && Near(lastX_[i], lastY_[i])) painter.drawLine(lastX_[i], lastY_[i], x, y);
    } else if (known_[i] == 0 && image_.valid(x, y)) {
      painter.drawPoint(x, y);
    }
    // Stored even when the point was too far out to draw, so the segment that leads back from it
    // is left out as well.
    known_[i] = 1;
    lastX_[i] = x;
    lastY_[i] = y;
  }
}

QByteArray EncodePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG") || bytes.isEmpty())
    throw std::runtime_error("Cannot encode the picture as PNG");
  return bytes;
}

}  // namespace corvanta::batch
