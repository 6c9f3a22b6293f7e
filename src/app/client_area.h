#pragma once
// The main window's client area (its central widget): the controls sit on
// it at fixed places, and it says when its size changes so that the window
// can align its panels to the new size.

#include <QWidget>

class ClientArea : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 signals:
  void resized();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
