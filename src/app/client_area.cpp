/*
 * Emits resized() after QWidget has handled a change of size.
 */
#include "app/client_area.h"

void ClientArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit resized();
}
