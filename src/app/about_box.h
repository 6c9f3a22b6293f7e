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
  QPushButton* OKButton = nullptr;
};
