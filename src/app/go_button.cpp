/*
 * Signals the new enabled state once the base class has handled the change.
 */
#include "app/go_button.h"

#include <QEvent>

void GoButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) emit enabledChanged(isEnabled());
}
