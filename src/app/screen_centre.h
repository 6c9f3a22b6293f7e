#pragma once
// Dialogs that open in the middle of the screen they are on.

#include <QRect>
#include <QScreen>
#include <QWidget>

// Moves the window so that its frame is centred on its screen's available
// area (the whole screen less panels and docks).
inline void CentreOnScreen(QWidget& window) {
  if (const QScreen* screen = window.screen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
}
