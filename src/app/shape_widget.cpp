#include "app/shape_widget.h"

#include <QPainter>

#include "app/ui_style.h"

ShapeWidget::ShapeWidget(QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

void ShapeWidget::setFillColour(QColor fill) {
  fill_ = fill;
  update();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(PaletteColour(corvanta::palette::Black), 1));
  painter.setBrush(fill_);
  painter.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}
