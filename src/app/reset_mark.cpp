/*
 * Switches a tool button between a plain "0" and a two-line mark, setting font, text and colour
 * together so that either state can follow the other.
 */
#include "app/reset_mark.h"

#include <QStyle>
#include <QToolButton>

#include "app/fitted_text.h"
#include "app/ui_style.h"
#include "app/window_fonts.h"

QFont ResetButtonFont() { return ChosenFont(QStringLiteral("Arial"), 16, true); }

void ShowResetMark(QToolButton& button, bool marked) {
  if (marked) {
    // The button's frame and a pixel of air on every side stay free.
    const int frame = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button) + 1;
    const QString mark = QStringLiteral("Yes\nNull");
    QFont f = ResetButtonFont();
    f.setStretch(QFont::Condensed);
    // The margin comes off both sides: with a frame of 3, a 40 x 30 button leaves 34 x 24.
    button.setFont(FontFittingBox(f, mark, button.size() - QSize(2 * frame, 2 * frame)));
    button.setText(mark);
  } else {
    button.setFont(ResetButtonFont());
    button.setText(QStringLiteral("0"));
  }
  SetColour(&button, QPalette::ButtonText, corvanta::palette::Maroon);
}
