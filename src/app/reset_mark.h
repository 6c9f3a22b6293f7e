#pragma once
// The caption of the velocity reset button Null00: "0" in its designed font
// (Arial bold, 16 px, where Arial itself is installed; else the installed
// family, see window_fonts.h), or, after a reset, the mark "Yes Null" in two
// lines at the largest size whose ink fits inside the button's frame, both
// in maroon as the reset and the start of a run set them.

#include <QFont>

class QToolButton;

QFont ResetButtonFont();
void ShowResetMark(QToolButton& button, bool marked);
