#pragma once
// Fonts and colours the windows share.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

#include "core/palette.h"

// The desktop's UI font at a pixel height, in its condensed face where the
// family has one: the designed control sizes were made for a narrow font.
inline QFont UiFont(int pixelSize, bool bold = false) {
  QFont f = QApplication::font();
  f.setPixelSize(pixelSize);
  f.setStretch(QFont::Condensed);
  f.setBold(bold);
  return f;
}

// One of the program's named colours.
inline QColor PaletteColour(corvanta::palette::Rgb rgb) { return QColor::fromRgb(0xFF000000u | rgb); }

// Gives one colour role of a widget's palette another colour.
inline void SetColour(QWidget* w, QPalette::ColorRole role, corvanta::palette::Rgb rgb) {
  QPalette p = w->palette();
  p.setColor(role, PaletteColour(rgb));
  w->setPalette(p);
}
