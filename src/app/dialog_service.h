#pragma once
// Every modal dialog the windows open (file dialogs, message boxes,
// questions) goes through this interface, so tests can script the answers.

#include <QString>
#include <optional>

class QWidget;

class DialogService {
 public:
  virtual ~DialogService() = default;

  // File dialogs with the filter "Zelons files (*.zel)" and default suffix
  // "zel"; the save dialog does not ask before overwriting. nullopt: cancelled.
  virtual std::optional<QString> AskOpenFileName(QWidget* parent) = 0;
  virtual std::optional<QString> AskSaveFileName(QWidget* parent) = 0;

  // An information box with one OK button.
  virtual void ShowInformation(QWidget* parent, const QString& text) = 0;
  // The error box titled "The Corvanta".
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // A confirmation box with Yes and No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
};

// The real dialogs of Qt.
class QtDialogService : public DialogService {
 public:
  std::optional<QString> AskOpenFileName(QWidget* parent) override;
  std::optional<QString> AskSaveFileName(QWidget* parent) override;
  void ShowInformation(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
};
