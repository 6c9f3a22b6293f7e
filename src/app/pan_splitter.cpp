/*
 * Turns mouse drags on a thin strip into edge positions in the parent's coordinates. It emits
 * signals and does not move itself, so whoever handles dragged has to call PlaceAt with the new
 * edge.
 */
#include "app/pan_splitter.h"

#include <QMouseEvent>

PanSplitter::PanSplitter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PanSplitter"));
  setCursor(Qt::SizeVerCursor);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  setToolTip(QStringLiteral("Drag to make the pages taller; a double click: as designed"));
}

void PanSplitter::PlaceAt(int edge, int width) {
  setGeometry(0, edge - kAbove, width, kAbove + kBelow);
  raise();
}

void PanSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  // Keeps the edge from jumping to the pointer: with the edge at 300 the strip starts at 298, a
  // press at its row 4 gives grip 2, and a move there reports 302 - 2 = 300.
  grip_ = event->position().toPoint().y() - kAbove;
}

void PanSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  emit dragged(mapToParent(event->position().toPoint()).y() - grip_);
}

void PanSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

// The base handler is not called, as it would pass the event to mousePressEvent and begin a drag.
void PanSplitter::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit resetAsked();
}
