#pragma once
// Fonts and colours the windows share.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

// The desktop's UI font at a pixel height, in its condensed face where the
// family has one: the designed control sizes were made for a narrow font.
inline QFont UiFont(int pixelSize, bool bold = false) {
  QFont f = QApplication::font();
  f.setPixelSize(pixelSize);
  f.setStretch(QFont::Condensed);
  f.setBold(bold);
  return f;
}

// Gives one colour role of a widget's palette another colour.
inline void SetColour(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(role, colour);
  w->setPalette(p);
}
