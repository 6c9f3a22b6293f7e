// File > New: the pondon editor, then the main window shows what it made.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/decimal_separator.h"
#include "app/edit_dialog.h"
#include "app/main_window.h"

void TMainForm::New1Click() {
  if (editDlg_ == nullptr) return;
  // Modal: a run in progress waits here until the dialog closes.
  if (editDlg_->exec() != QDialog::Accepted) return;  // accepted slots stay
  world_.FigureMode = 0;
  Go->setEnabled(true);
  Null00->setEnabled(true);
  FName->setText(QString::fromLocal8Bit(world_.CurrentFile));
  world_.StepCount = 0;
  LTime->setText(QStringLiteral("0"));
  DrawScene();
  FillListing();
  EditDT->setText(RealText(world_.TimeStep));
}
