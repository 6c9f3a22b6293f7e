#pragma once
// Numbers as the windows show and read them: 15 significant digits with the
// decimal separator of the user's locale (QLocale's default, which is the
// system locale unless a test sets another with QLocale::setDefault).

#include <QLocale>
#include <QString>

#include "core/number_text.h"
#include "core/real.h"

inline char DecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  const char c = point.isEmpty() ? '\0' : point.at(0).toLatin1();
  // The core's number text takes one ASCII separator; other scripts use '.'.
  return (c == ',' || c == '.') ? c : '.';
}

// A real as the windows show it.
inline QString RealText(corvanta::Real v) {
  return QString::fromStdString(corvanta::RealToText(v, DecimalSeparator()));
}

// The simulated time as the status bar shows it: 12 significant digits at
// the most, trailing zeros dropped.
inline QString TimeText(corvanta::Real t) {
  return QString::fromStdString(corvanta::RealToDigitsText(t, 12, DecimalSeparator()));
}

// A field's text read back as a real; throws ConversionError when it is not a number.
inline corvanta::Real FieldValue(const QString& text) {
  return corvanta::TextToReal(text.toStdString(), DecimalSeparator());
}
