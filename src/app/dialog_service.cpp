#include "app/dialog_service.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

const QString kTitle = QStringLiteral("The Corvanta");

std::optional<QString> RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                     const FileDialogSetup& setup) {
  QFileDialog dialog(parent, setup.Caption.isEmpty() ? kTitle : setup.Caption, setup.Folder,
                     setup.Filter);
  dialog.setAcceptMode(mode);
  dialog.setDefaultSuffix(setup.DefaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

}  // namespace

std::optional<QString> QtDialogService::AskOpenFileName(QWidget* parent,
                                                        const FileDialogSetup& setup) {
  return RunFileDialog(parent, QFileDialog::AcceptOpen, setup);
}

std::optional<QString> QtDialogService::AskSaveFileName(QWidget* parent,
                                                        const FileDialogSetup& setup) {
  return RunFileDialog(parent, QFileDialog::AcceptSave, setup);
}

void QtDialogService::ShowInformation(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, kTitle, text, QMessageBox::Ok);
}

void QtDialogService::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, kTitle, text, QMessageBox::Ok);
}

bool QtDialogService::AskYesNo(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, kTitle, text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}
