#pragma once
// A circle shape, as the run lamps are: a filled circle of the widget's
// smaller side, centred in its rectangle, with a one-pixel black outline.
// Drawn pixel by pixel, so it is the same circle on every screen and
// symmetric about the rectangle's centre.

#include <QColor>
#include <QWidget>

class ShapeWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ShapeWidget(QColor fill, QWidget* parent = nullptr);

  QColor fillColour() const { return fill_; }
  void setFillColour(QColor fill);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
};
