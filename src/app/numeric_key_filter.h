#pragma once
// The key filter of the numeric edit fields: digits, ",", "-", "." and
// backspace may be typed; any other printable character is blocked (the
// field never inserts it). Keys without text (arrows, Home, End), Delete and
// the clipboard and other Ctrl/Alt combinations pass untouched.

#include <QChar>
#include <QObject>
#include <functional>

class NumericKeyFilter : public QObject {
  Q_OBJECT

 public:
  // onKey, when given, sees every typed character first and may replace it by
  // Escape (27) to block it; without it, Passes() decides.
  explicit NumericKeyFilter(QObject* parent = nullptr, std::function<void(QChar&)> onKey = {});

  // True for the characters a numeric field accepts: "0".."9", backspace (8),
  // "," (44), "-" (45), "." (46).
  static bool Passes(QChar c);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(QChar&)> onKey_;
};
