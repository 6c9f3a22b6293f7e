#pragma once
// The key filter of the numeric edit fields: digits, ",", "-", "." and
// backspace may be typed, and an exponent ("e" or "E" once, after a digit,
// then "+" or "-" if wanted) so that every value the program shows can be
// typed back; any other printable character is blocked (the field never
// inserts it), also with Alt held. Keys without text (arrows, Home, End),
// Delete and the clipboard and other Ctrl combinations pass untouched.

#include <QChar>
#include <QObject>
#include <functional>

class QLineEdit;

class NumericKeyFilter : public QObject {
  Q_OBJECT

 public:
  // onKey, when given, sees every typed character first and may replace it by
  // Escape (27) to block it; without it, Passes() decides.
  explicit NumericKeyFilter(QObject* parent = nullptr, std::function<void(QChar&)> onKey = {});

  // True for the characters a numeric field accepts anywhere: "0".."9",
  // backspace (8), "," (44), "-" (45), "." (46).
  static bool Passes(QChar c);
  // True for those, and for the exponent's characters where the field's
  // text, with c typed at its cursor (over its selection), takes them.
  static bool Passes(QChar c, const QLineEdit& field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(QChar&)> onKey_;
};
