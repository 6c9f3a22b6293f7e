/*
 * Keeps a picture in a 32-bit image and tracks how much of it was drawn over, so that clears and
 * layer copies can touch few pixels. The drawing routines scale logical positions to device
 * pixels, write into the image and then either record a rectangle through MarkInk or give up
 * tracking by setting inkAnywhere_. A FillRect of the whole image and ShowLayer use that record
 * and start it afresh. Both first call FollowSize, which replaces the image after a resize; the
 * other drawing routines take the image as it stands.
 */
#include "app/picture_area.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/palette.h"

namespace {

// What a clear fills with, and what counts as no ink.
constexpr QRgb kBlack = 0xFF000000u | corvanta::palette::Black;

// Lines whose end points both lie within this margin around the image are
// stepped pixel by pixel; longer ones are first cut to that box, so a huge
// zoom cannot make one line cost billions of steps.
constexpr std::int64_t kMargin = 4096;

// Cuts the segment to [lo, hi] on both axes (Liang-Barsky); false when it
// misses the box.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double loX, double loY,
                 double hiX, double hiY) {
  // t0 and t1 bound the part kept, as fractions of the segment; each side of the box can only
  // raise t0 or lower t1. For x from -10 to 10 and a box from 0 to 5, the left side gives t0 =
  // 10/20 = 0.5 and the right side t1 = 15/20 = 0.75, which cuts x to 0..5.
  double t0 = 0.0, t1 = 1.0;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - loX, hiX - x0, y0 - loY, hiY - y0};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to this side never crosses it, and dividing would be by zero; the sign of
    // q alone tells whether it lies outside.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  // Both new ends are worked out before any is stored, because the second still needs the old x0
  // and y0.
  const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
  const double nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
  x0 = nx0;
  y0 = ny0;
  x1 = nx1;
  y1 = ny1;
  return true;
}

}  // namespace

PictureArea::PictureArea(QWidget* parent) : QWidget(parent) {
  // paintEvent covers the whole exposed rectangle, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_ = QImage(1, 1, QImage::Format_RGB32);
  image_.fill(kBlack);
}

std::int64_t DevicePixel(std::int64_t p, qreal ratio) {
  if (ratio == 1.0) return p;
  // Rounds down rather than towards zero, so negative positions keep their order and spacing. At
  // 1.5, pixels 1, 2 and -1 start at 1, 3 and -2, so pixel 1 is two device pixels wide while pixel
  // 0 has one.
  return static_cast<std::int64_t>(std::floor(static_cast<double>(p) * ratio));
}

void PictureArea::FillRect(int right, int bottom, QColor colour) {
  FollowSize();
  const qreal ratio = image_.devicePixelRatio();
  const int w = static_cast<int>(std::min<std::int64_t>(DevicePixel(right, ratio), image_.width()));
  const int h = static_cast<int>(std::min<std::int64_t>(DevicePixel(bottom, ratio), image_.height()));
  if (w <= 0 || h <= 0) return;
  const QRgb rgb = colour.rgb();
  if (w == image_.width() && h == image_.height()) {
    // The common case, the whole picture cleared: when only a few pixels
    // are not black, those are all that need it.
    if (rgb == kBlack && !inkAnywhere_ && !onLayer_) {
      // The recorded rectangles were clipped to the image before MarkInk took them, so the rows
      // need no bounds check here. A change of size sets inkAnywhere_, which keeps rectangles of
      // an earlier image out of this loop.
      for (int k = 0; k < inkCount_; ++k) {
        const QRect& r = ink_[static_cast<std::size_t>(k)];
        for (int y = r.top(); y <= r.bottom(); ++y) {
          auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
          std::fill(line + r.left(), line + r.right() + 1, kBlack);
        }
      }
    } else {
      image_.fill(rgb);
    }
    inkCount_ = 0;
    // After a fill in another colour no list of rectangles could describe the ink, so the next
    // black clear must fill everything.
    inkAnywhere_ = rgb != kBlack;
    onLayer_ = false;
    return;
  }
  FillDevice(0, 0, w, h, rgb);
}

void PictureArea::FillDevice(std::int64_t left, std::int64_t top, std::int64_t right,
                             std::int64_t bottom, QRgb rgb) {
  left = std::max<std::int64_t>(left, 0);
  top = std::max<std::int64_t>(top, 0);
  right = std::min<std::int64_t>(right, image_.width());
  bottom = std::min<std::int64_t>(bottom, image_.height());
  if (left >= right || top >= bottom) return;
  for (auto y = top; y < bottom; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(y)));
    std::fill(line + left, line + right, rgb);
  }
  // Black on a black picture leaves nothing to clear later, but black on a layer hides pixels that
  // ShowLayer has to restore.
  if (rgb != kBlack || onLayer_)
    MarkInk(QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top)));
}

void PictureArea::MarkInk(const QRect& r) {
  if (inkAnywhere_) return;
  // The array is full: from the 129th rectangle on, the list is ignored and the next clear or
  // layer copy takes the whole image.
  if (inkCount_ == kInkRects) {
    inkAnywhere_ = true;
    return;
  }
  ink_[static_cast<std::size_t>(inkCount_++)] = r;
}

void PictureArea::SetPixel(int x, int y, QColor colour) {
  const qreal ratio = image_.devicePixelRatio();
  // The far edges are the starts of the next pixels, so neighbours meet without gap or overlap at
  // fractional ratios too. The 64-bit sum keeps x + 1 from overflowing at the largest int.
  FillDevice(DevicePixel(x, ratio), DevicePixel(y, ratio), DevicePixel(std::int64_t{x} + 1, ratio),
             DevicePixel(std::int64_t{y} + 1, ratio), colour.rgb());
}

void PictureArea::FillDisc(int x, int y, int diameter, QColor colour) {
  const qreal ratio = image_.devicePixelRatio();
  // The centre is midway between the pixel's two edges. At ratio 1, x = 10 and diameter 5 give cx
  // = 10.5 and columns 8 to 12; a corner is 2 off both ways, and 4 + 4 = 8 exceeds 2.5 * 2.5 =
  // 6.25, so it stays out.
  const double cx = static_cast<double>(DevicePixel(x, ratio) + DevicePixel(std::int64_t{x} + 1, ratio)) / 2;
  const double cy = static_cast<double>(DevicePixel(y, ratio) + DevicePixel(std::int64_t{y} + 1, ratio)) / 2;
  const double radius = diameter * ratio / 2;
  const auto left = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(cx - radius)), 0);
  const auto top = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(cy - radius)), 0);
  const auto right = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(cx + radius)), image_.width());
  const auto bottom = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(cy + radius)), image_.height());
  if (left >= right || top >= bottom) return;
  const QRgb rgb = colour.rgb();
  for (auto py = top; py < bottom; ++py) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(py)));
    const double dy = static_cast<double>(py) + 0.5 - cy;
    for (auto px = left; px < right; ++px) {
      const double dx = static_cast<double>(px) + 0.5 - cx;
      if (dx * dx + dy * dy <= radius * radius) line[px] = rgb;
    }
  }
  if (rgb != kBlack || onLayer_)
    MarkInk(QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top)));
}

void PictureArea::DrawLine(int x0, int y0, int x1, int y1, QColor colour) {
  // The line's extent is not worked out: even one that misses the image makes the next clear a
  // full one.
  inkAnywhere_ = true;
  DrawPixelLine(image_, x0, y0, x1, y1, colour.rgb());
}

void PictureArea::DrawLayer(const QImage& layer) {
  inkAnywhere_ = true;
  QPainter painter(&image_);
  // Source mode replaces the pixels instead of blending the layer with what lies beneath.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, layer);
}

void PictureArea::ShowLayer(const QImage& layer, const std::vector<QRect>* changed) {
  FollowSize();
  // Copying rows byte by byte needs equal sizes and pixel formats. Otherwise QPainter does the
  // work, and onLayer_ stays false so that the next call cannot take the short way.
  if (layer.size() != image_.size() || layer.format() != image_.format()) {
    image_.fill(kBlack);
    inkCount_ = 0;
    onLayer_ = false;
    DrawLayer(layer);
    return;
  }
  const auto copy = [&](const QRect& r) {
    const QRect c = r & image_.rect();
    if (c.isEmpty()) return;
    const auto bytes = static_cast<std::size_t>(c.width()) * sizeof(QRgb);
    for (int y = c.top(); y <= c.bottom(); ++y)
      std::memcpy(reinterpret_cast<QRgb*>(image_.scanLine(y)) + c.left(),
                  reinterpret_cast<const QRgb*>(layer.constScanLine(y)) + c.left(), bytes);
  };
  if (!onLayer_ || inkAnywhere_ || changed == nullptr) {
    copy(image_.rect());
  } else {
    // Ink is undone by copying the layer back over it. Both loops read only from the layer, so
    // overlapping rectangles do no harm and their order does not matter.
    for (int k = 0; k < inkCount_; ++k) copy(ink_[static_cast<std::size_t>(k)]);
    for (const QRect& r : *changed) copy(r);
  }
  inkCount_ = 0;
  inkAnywhere_ = false;
  onLayer_ = true;
}

void DrawPixelLine(QImage& image, int x0, int y0, int x1, int y1, QRgb rgb) {
  const qreal ratio = image.devicePixelRatio();
  // Each step sets a square as wide as one logical pixel.
  const std::int64_t stamp = std::max<std::int64_t>(1, std::llround(ratio));
  std::int64_t ax = DevicePixel(x0, ratio), ay = DevicePixel(y0, ratio);
  std::int64_t bx = DevicePixel(x1, ratio), by = DevicePixel(y1, ratio);
  const std::int64_t margin = kMargin * stamp;
  const std::int64_t loX = -margin, loY = -margin;
  const std::int64_t hiX = image.width() + margin, hiY = image.height() + margin;
  const auto inside = [&](std::int64_t x, std::int64_t y) {
    return x >= loX && x <= hiX && y >= loY && y <= hiY;
  };
  // An end moved by the cut lies on the box, at least 4096 pixels outside the image, so leaving
  // out the end point makes no visible gap there.
  if (!inside(ax, ay) || !inside(bx, by)) {
    double fx0 = static_cast<double>(ax), fy0 = static_cast<double>(ay);
    double fx1 = static_cast<double>(bx), fy1 = static_cast<double>(by);
    if (!ClipSegment(fx0, fy0, fx1, fy1, static_cast<double>(loX), static_cast<double>(loY),
                     static_cast<double>(hiX), static_cast<double>(hiY)))
      return;
    ax = std::llround(fx0);
    ay = std::llround(fy0);
    bx = std::llround(fx1);
    by = std::llround(fy1);
  }
  // dy is kept negative, so err balances the two axes. From (0, 0) to (3, 1), err starts at 3 - 1
  // = 2 and the pixels set are (0, 0), (1, 0) and (2, 1).
  const std::int64_t dx = std::llabs(bx - ax), dy = -std::llabs(by - ay);
  const std::int64_t sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  std::int64_t err = dx + dy;
  std::int64_t x = ax, y = ay;
  const std::int64_t w = image.width(), h = image.height();
  // Equal end points set no pixel at all.
  while (x != bx || y != by) {
    if (stamp == 1) {
      if (x >= 0 && y >= 0 && x < w && y < h)
        reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)))[x] = rgb;
    } else {
      for (std::int64_t py = std::max<std::int64_t>(y, 0); py < std::min(y + stamp, h); ++py) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(py)));
        for (std::int64_t px = std::max<std::int64_t>(x, 0); px < std::min(x + stamp, w); ++px) line[px] = rgb;
      }
    }
    // Taken once before both tests, so that one pass can step on both axes and move diagonally.
    const std::int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void PictureArea::DrawText(int x, int y, const QString& text, const QFont& font, QColor colour,
                           QColor background) {
  inkAnywhere_ = true;
  QFont plain = font;
  plain.setStyleStrategy(QFont::NoAntialias);
  // Measured with the same font that is drawn, so the background cell fits the text.
  const QFontMetrics metrics(plain);
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(plain);
  painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), background);
  painter.setPen(colour);
  // drawText wants the baseline, hence the ascent added to the top edge.
  painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

void PictureArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect r = event->rect();
  const qreal ratio = image_.devicePixelRatio();
  // The target is in logical pixels but the source in the image's own, so only the source is
  // scaled.
  painter.drawImage(QRectF(r), image_,
                    QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
}

void PictureArea::resizeEvent(QResizeEvent*) { FollowSize(); }

void PictureArea::FollowSize() {
  // A hidden widget gets its resize event only when shown, so the drawing
  // routines look at the size too; a move to a screen of another pixel
  // ratio shows at the next clear.
  const qreal ratio = devicePixelRatio();
  // Rounding up covers a partial last pixel (101 at 1.5 gives 152), and the minimum of 1 keeps the
  // image valid for an empty widget.
  const QSize wanted(std::max(1, static_cast<int>(std::ceil(width() * ratio))),
                     std::max(1, static_cast<int>(std::ceil(height() * ratio))));
  if (image_.size() == wanted && image_.devicePixelRatio() == ratio) return;
  QImage next(wanted, QImage::Format_RGB32);
  next.setDevicePixelRatio(ratio);
  next.fill(kBlack);
  QPainter painter(&next);
  painter.drawImage(0, 0, image_);
  // The painter must let go of next before it is moved away.
  painter.end();
  image_ = std::move(next);
  // The old rectangles no longer describe this image, so the next clear or layer copy must be a
  // full one.
  inkAnywhere_ = true;
}

void PictureArea::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit mousePressed(event->button(), p.x(), p.y());
}

void PictureArea::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit mouseReleased(event->button(), p.x(), p.y());
}
