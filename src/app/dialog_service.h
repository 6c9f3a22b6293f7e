#pragma once
// Every modal dialog the windows open (file dialogs, message boxes,
// questions) goes through this interface, so tests can script the answers.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QWidget;

// What a file dialog shows: its caption (the program's name when empty),
// the folder it opens in (the working folder when empty), and the kind of
// file it is for (configurations unless said).
struct FileDialogSetup {
  QString Caption;
  QString Folder;
  QString Filter = QStringLiteral("Zelons files (*.zel)");
  QString DefaultSuffix = QStringLiteral("zel");
  QString SuggestedName;  // a save dialog's name to start from ("ring-run.csv"), if any
};

class DialogService {
 public:
  virtual ~DialogService() = default;

  // File dialogs, for configurations unless the setup says otherwise; the
  // save dialog does not ask before overwriting. nullopt: cancelled.
  virtual std::optional<QString> AskOpenFileName(QWidget* parent,
                                                 const FileDialogSetup& setup = {}) = 0;
  virtual std::optional<QString> AskSaveFileName(QWidget* parent,
                                                 const FileDialogSetup& setup = {}) = 0;

  // An information box with one OK button.
  virtual void ShowInformation(QWidget* parent, const QString& text) = 0;
  // The error box titled "The Corvanta".
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // A confirmation box with Yes and No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
  // A whole number from 1 to maximum, offered as `initial`; nullopt: cancelled.
  virtual std::optional<std::int64_t> AskCount(QWidget* parent, const QString& text, std::int64_t initial,
                                               std::int64_t maximum) = 0;
  // A line of text, offered as `initial`; nullopt: cancelled.
  virtual std::optional<QString> AskText(QWidget* parent, const QString& text, const QString& initial) = 0;
  // One of `items` (its index), offered as `initial`; nullopt: cancelled.
  // A service that asks nobody takes the item offered.
  virtual std::optional<int> AskChoice(QWidget* parent, const QString& text, const QStringList& items,
                                       int initial) {
    (void)parent, (void)text, (void)items;
    return initial;
  }
};

// The text a message box shows: every run of characters without a blank that
// is longer than a readable length (a long file name) is shortened in the
// middle to its start, "…" and its end.
QString ShortenedForBox(const QString& text);

// The real dialogs of Qt; their messages shortened as above.
class QtDialogService : public DialogService {
 public:
  std::optional<QString> AskOpenFileName(QWidget* parent, const FileDialogSetup& setup = {}) override;
  std::optional<QString> AskSaveFileName(QWidget* parent, const FileDialogSetup& setup = {}) override;
  void ShowInformation(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
  std::optional<std::int64_t> AskCount(QWidget* parent, const QString& text, std::int64_t initial,
                                       std::int64_t maximum) override;
  std::optional<QString> AskText(QWidget* parent, const QString& text, const QString& initial) override;
  std::optional<int> AskChoice(QWidget* parent, const QString& text, const QStringList& items,
                               int initial) override;
};
