/*
 * Paints one line of text and asks only for a repaint when it changes. The size hints depend on
 * the font, not on the current text, so a new text needs no new layout.
 */
#include "app/status_text.h"

#include <QFontMetrics>
#include <QPainter>

StatusText::StatusText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

QSize StatusText::sizeHint() const {
  // Room for a long count and time; the status bar stretches the line.
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(QStringLiteral("Step 2147483647    t = 1.00000000000000000E+4000")),
          metrics.height()};
}

// Zero width lets the window become narrower than the text.
QSize StatusText::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void StatusText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}
