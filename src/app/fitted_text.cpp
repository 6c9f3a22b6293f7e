/*
 * Fits text to its room by measuring it, then changing the text, the control or the font.
 * FitNumberText and SetFittedText go by font metrics and size hints, while FontFittingBox has
 * TextInk draw the text at one size after another and looks at the pixels. No state is kept
 * between calls.
 */
#include "app/fitted_text.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QLabel>
#include <QLineEdit>
#include <QSize>
#include <QStringList>
#include <algorithm>

#include "app/window_numbers.h"
#include "core/number_shortening.h"

// The first budget comes from proportion: 12 characters 84 pixels wide in a room of 50 give 12 *
// 50 / 84, cut to 7. The loops then move one character at a time.
QString FitNumberText(const QString& text, const QFont& font, int width) {
  const QFontMetricsF metrics(font);
  const qreal fullWidth = metrics.horizontalAdvance(text);
  const std::string full = text.toStdString();
  if (fullWidth <= width || full.size() < 2) return text;
  const char separator = DecimalSeparator();
  const auto cutTo = [&](std::size_t budget) {
    return QString::fromStdString(corvanta::ShortenNumberText(full, budget, separator));
  };
  const auto fits = [&](const QString& cut) { return metrics.horizontalAdvance(cut) <= width; };
  // Digits are about equally wide: start at the length the width suggests,
  // then go up while a longer cut fits, or down until one does.
  std::size_t budget = std::clamp<std::size_t>(
      static_cast<std::size_t>(static_cast<qreal>(full.size()) * std::max(width, 0) / fullWidth),
      1, full.size() - 1);
  QString cut = cutTo(budget);
  if (fits(cut)) {
    // The full length is not tried again, as it is known not to fit.
    for (; budget + 1 < full.size(); ++budget) {
      const QString longer = cutTo(budget + 1);
      if (!fits(longer)) break;
      cut = longer;
    }
    return cut;
  }
  while (budget > 1 && !fits(cut)) cut = cutTo(--budget);
  return cut;  // the shortest cut when none fits
}

void SetFittedText(QLabel& label, const QString& text) {
  label.setText(text);
  // The hint must be read after setText to be the new text's. right() is the last pixel inside,
  // hence the + 1 below: contents ending at pixel 199 leave a label at x 150 a width of 50.
  int width = std::max(label.minimumWidth(), label.sizeHint().width());
  // Never over the edge (or the frame) of the panel it lies on.
  if (const QWidget* parent = label.parentWidget())
    width = std::min(width, std::max(label.minimumWidth(),
                                     parent->contentsRect().right() + 1 - label.x()));
  if (width != label.width()) label.resize(width, label.height());
}

QRect TextInk(const QFont& font, const QString& text, const QRect& box) {
  // Ink that leaves the box must show: the canvas has room on every side.
  const int pad = std::max(box.width(), box.height());
  // A 40 x 20 box is padded by 40 to a canvas of 120 x 100.
  const QRect canvasRect = box.adjusted(-pad, -pad, pad, pad);
  QImage canvas(canvasRect.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, which the scan would count as ink.
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(box.translated(-canvasRect.topLeft()), Qt::AlignCenter | Qt::TextDontClip, text);
  }
  QRect ink;
  for (int y = 0; y < canvas.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    for (int x = 0; x < canvas.width(); ++x)
      if (qAlpha(row[x]) != 0) ink |= QRect(x, y, 1, 1);
  }
  return ink.isNull() ? QRect() : ink.translated(canvasRect.topLeft());
}

QFont FontFittingBox(QFont font, const QString& text, const QSize& room) {
  // pixelSize() is -1 for a font sized in points; QFontInfo gives the resolved pixels.
  const int start = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  const QRect box(QPoint(0, 0), room);
  for (int px = start; px > kSmallestFittedPixels; --px) {
    font.setPixelSize(px);
    if (box.contains(TextInk(font, text, box))) return font;
  }
  font.setPixelSize(kSmallestFittedPixels);
  return font;
}

void ShowFromStart(QLineEdit& field, const QString& text) {
  field.setText(text);
  // setText leaves the cursor at the end, which would scroll a long text to its tail.
  field.setCursorPosition(0);
}
