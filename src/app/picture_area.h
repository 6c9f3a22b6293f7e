#pragma once
// The picture area: a widget that owns a QImage of its own size in device
// pixels. The drawing routines take positions in the area's logical pixels
// and draw into the image at once, pixel exact, with no antialiasing: at a
// device pixel ratio of 1 one logical pixel is one image pixel; at 2 it is a
// 2 x 2 block, and lines, discs and texts are stepped at device resolution.
// paintEvent only copies the image to the screen, one to one. Presses and
// releases of the mouse on the area are passed on as signals in the area's
// (= the client area's) logical pixels.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

// A one-pixel line from (x0, y0) to (x1, y1) into image, the end point
// excluded (the next line starts there), by Bresenham's integer steps; a
// line far outside the image is first cut to a box around it. The positions
// are logical pixels of the image's device pixel ratio: above 1 the line is
// stepped between the end points' device pixels and is as wide as a logical
// pixel.
void DrawPixelLine(QImage& image, int x0, int y0, int x1, int y1, QRgb rgb);

// The first device pixel of logical pixel p at the given ratio (p itself at 1).
std::int64_t DevicePixel(std::int64_t p, qreal ratio);

class PictureArea : public QWidget {
  Q_OBJECT

 public:
  explicit PictureArea(QWidget* parent = nullptr);

  // The picture in device pixels, with the device pixel ratio it is drawn at.
  const QImage& image() const { return image_; }

  // Fills the pixels [0, right) x [0, bottom), clipped to the image; the
  // image first takes the widget's current size. Filling the whole image
  // black repaints only what was drawn since it was last all black.
  void FillRect(int right, int bottom, QColor colour);
  // One pixel; positions outside the image are ignored.
  void SetPixel(int x, int y, QColor colour);
  // A filled disc diameter logical pixels across, centred on the middle of
  // pixel (x, y): the device pixels whose centres lie within diameter / 2 of
  // it (at 1x and diameter 5, the 5 x 5 square without its corners).
  void FillDisc(int x, int y, int diameter, QColor colour);
  // A one-pixel line from (x0, y0) to (x1, y1), the end point excluded (the
  // next line starts there), by Bresenham's integer steps.
  void DrawLine(int x0, int y0, int x1, int y1, QColor colour);
  // Copies a layer the size of the image over it (the trails under a scene).
  void DrawLayer(const QImage& layer);
  // The picture becomes layer (the image's size, else as FillRect black of
  // the whole and DrawLayer). When the picture was this same layer with
  // only a few rectangles drawn over it since, and the layer changed only
  // in the rectangles `changed` (device pixels) since, only those
  // rectangles are copied (none when the list is empty); changed ==
  // nullptr: the layer is new.
  void ShowLayer(const QImage& layer, const std::vector<QRect>* changed);
  // The image takes the widget's current size (as every clear does first).
  void TakeWidgetSize() { FollowSize(); }
  // text with its top-left corner at (x, y), on an opaque cell of background
  // colour the size of the text, in the given font without antialiasing.
  void DrawText(int x, int y, const QString& text, const QFont& font, QColor colour,
                QColor background);
  // Asks for the image to be copied to the screen.
  void Present() { update(); }

 signals:
  void mousePressed(Qt::MouseButton button, int x, int y);
  void mouseReleased(Qt::MouseButton button, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FollowSize();  // the image takes the widget's size, keeping what fits
  // Fills the device pixels [left, right) x [top, bottom), clipped.
  void FillDevice(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                  QRgb rgb);
  // Notes a rectangle drawn in a colour other than black.
  void MarkInk(const QRect& r);

  QImage image_;
  // What is not black: the first kInkRects rectangles drawn since the image
  // was last all black, or anywhere (lines, texts, more rectangles).
  static constexpr int kInkRects = 128;
  std::array<QRect, kInkRects> ink_{};
  int inkCount_ = 0;
  bool inkAnywhere_ = false;
  // The image is the layer ShowLayer copied, with the ink drawn over it
  // since (then every colour counts as ink, black too).
  bool onLayer_ = false;
};
