#pragma once
// A filled circle filling the widget's rectangle, as the run lamp uses it.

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
