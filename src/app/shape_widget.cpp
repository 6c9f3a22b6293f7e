#include "app/shape_widget.h"

#include <QPainter>
#include <algorithm>

#include "app/ui_style.h"

namespace {

// Whether pixel (x, y) of a d x d square lies in the circle inscribed in it:
// its centre is at most d/2 from the square's centre (in half pixels, to
// stay in integers).
bool InCircle(int x, int y, int d) {
  if (x < 0 || y < 0 || x >= d || y >= d) return false;
  const int u = 2 * x + 1 - d, v = 2 * y + 1 - d;
  return u * u + v * v <= d * d;
}

}  // namespace

ShapeWidget::ShapeWidget(QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

void ShapeWidget::setFillColour(QColor fill) {
  fill_ = fill;
  update();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int d = std::min(width(), height());
  const int left = (width() - d) / 2, top = (height() - d) / 2;
  const QColor outline = PaletteColour(corvanta::palette::Black);
  for (int y = 0; y < d; ++y) {
    for (int x = 0; x < d; ++x) {
      if (!InCircle(x, y, d)) continue;
      // The outline: the circle's pixels with a side on its edge.
      const bool edge = !InCircle(x - 1, y, d) || !InCircle(x + 1, y, d) ||
                        !InCircle(x, y - 1, d) || !InCircle(x, y + 1, d);
      painter.fillRect(left + x, top + y, 1, 1, edge ? outline : fill_);
    }
  }
}
