#pragma once
// The Go button: a push button that says when it becomes enabled or
// disabled, so that what acts only where Go can (Run > Step, Run > Run
// Steps) follows it.

#include <QPushButton>

class GoButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 signals:
  void enabledChanged(bool enabled);

 protected:
  void changeEvent(QEvent* event) override;
};
