#pragma once
// The splitter between the picture and the panel below it: a strip over
// their common edge that a drag moves up or down, making the panel, and the
// pages on it, taller (never lower than designed); a double click brings
// the designed height back. It draws nothing, so the picture and the panel
// look as designed.

#include <QWidget>

class PanSplitter : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kAbove = 2, kBelow = 3;  // the rows it covers above and below the edge

  explicit PanSplitter(QWidget* parent);

  // Over the edge at row `edge` of a parent `width` wide.
  void PlaceAt(int edge, int width);

 signals:
  // The pointer, pressed on the strip, is at row y of the parent.
  void dragged(int y);
  void resetAsked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int grip_ = 0;  // where in the strip it was taken
  bool dragging_ = false;
};
