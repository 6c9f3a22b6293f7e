#pragma once
// Texts fitted to the room of the control that shows them: a number cut to
// a cell's width (the cutting rule is the core's ShortenNumberText), a label
// that grows with its text, a caption's font sized to its button, and a field
// that shows the beginning of a long text.

#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QRect;
class QSize;

// The number text as it fits `width` pixels in `font`: the whole text when
// it fits, else the longest ShortenNumberText of it that fits (the shortest
// one when none does). Non-number texts stay as they are. Widths are the
// text's fractional advance, as a view's style measures a text to elide it:
// a text that fits here is never elided there (which would cut off its
// exponent).
QString FitNumberText(const QString& text, const QFont& font, int width);

// The label shows `text`, its width following the text (never below its
// minimum width, never past its parent's contents) as a label that sizes
// itself to its text; its left edge, top and height stay.
void SetFittedText(QLabel& label, const QString& text);

// What the glyphs of `text` really cover, in pixels, when it is drawn
// centred in `box` as a button draws its caption (lines stacked at the
// font's line spacing); an empty rectangle when nothing is drawn. Ink
// outside `box` is counted too. The advance widths and line height of the
// font metrics say little about this: fonts of one size differ in their
// ascent, descent and side bearings, so a text that fits in one overflows,
// or is shrunk needlessly, in another.
QRect TextInk(const QFont& font, const QString& text, const QRect& box);

inline constexpr int kSmallestFittedPixels = 6;

// `font` at the largest pixel size, at most its own, at which the ink of
// `text` drawn centred in `room` lies inside it (down to a floor of
// kSmallestFittedPixels).
QFont FontFittingBox(QFont font, const QString& text, const QSize& room);

// The field shows `text` from its first character on (the cursor at the
// start), as a fresh field does, however long the text is.
void ShowFromStart(QLineEdit& field, const QString& text);
