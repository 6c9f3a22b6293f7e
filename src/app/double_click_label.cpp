/*
 * Emits doubleClicked() after QLabel has handled the double click itself.
 */
#include "app/double_click_label.h"

void DoubleClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  emit doubleClicked();
}
