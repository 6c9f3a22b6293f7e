#pragma once
// The About box: a fixed dialog with the program's name, version line, one
// line on what it does and the program icon, closed by its OK button.

#include <QDialog>

class QPushButton;

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

 protected:
  // Opens centred on the screen, not on the window it belongs to.
  void showEvent(QShowEvent* event) override;

  QPushButton* OKButton = nullptr;
};
