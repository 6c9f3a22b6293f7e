#include "app/fitted_text.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSize>
#include <QStringList>
#include <algorithm>

#include "app/window_numbers.h"
#include "core/number_shortening.h"

QString FitNumberText(const QString& text, const QFontMetrics& metrics, int width) {
  const int fullWidth = metrics.horizontalAdvance(text);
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
      full.size() * static_cast<std::size_t>(std::max(width, 0)) / static_cast<std::size_t>(fullWidth),
      1, full.size() - 1);
  QString cut = cutTo(budget);
  if (fits(cut)) {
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
  int width = std::max(label.minimumWidth(), label.sizeHint().width());
  // Never over the edge (or the frame) of the panel it lies on.
  if (const QWidget* parent = label.parentWidget())
    width = std::min(width, std::max(label.minimumWidth(),
                                     parent->contentsRect().right() + 1 - label.x()));
  if (width != label.width()) label.resize(width, label.height());
}

QFont FontFittingBox(QFont font, const QString& text, const QSize& room) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  const int start = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  for (int px = start; px > 6; --px) {
    font.setPixelSize(px);
    const QFontMetrics m(font);
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, m.horizontalAdvance(line));
    if (widest <= room.width() && m.height() * lines.size() <= room.height()) return font;
  }
  font.setPixelSize(6);
  return font;
}

void ShowFromStart(QLineEdit& field, const QString& text) {
  field.setText(text);
  field.setCursorPosition(0);
}
