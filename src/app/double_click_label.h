#pragma once
// A label that says when it is double-clicked (the step counter, the
// listing's corner).

#include <QLabel>

class DoubleClickLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 signals:
  void doubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
