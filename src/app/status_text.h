#pragma once
// One line of text on the status bar that a run rewrites at every
// presentation (the step count and the simulated time). A QLabel given a
// new text asks its layout to lay out again, and on the status bar that is
// the whole main window's layout, each time; this line only repaints
// itself. Its height is its font's line, its width what the status bar
// gives it; the text is drawn from the left, vertically centred.

#include <QString>
#include <QWidget>

class StatusText : public QWidget {
  Q_OBJECT

 public:
  explicit StatusText(const QString& text, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};
