/*
 * Turns the requests of DialogService into blocking Qt dialogs and their answers into plain
 * values. Both file questions go through RunFileDialog, and the message boxes pass their text
 * through ShortenedForBox, so a long path does not stretch them. A cancelled question comes back
 * as nullopt, which keeps it apart from an empty text or the index 0.
 */
#include "app/dialog_service.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>
#include <limits>

namespace {

const QString kTitle = QStringLiteral("The Corvanta");

// Gives the first selected path, or nullopt on cancel or an empty selection. Opening needs an
// existing file; saving also takes a name that does not exist yet.
std::optional<QString> RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                     const FileDialogSetup& setup) {
  QFileDialog dialog(parent, setup.Caption.isEmpty() ? kTitle : setup.Caption, setup.Folder,
                     setup.Filter);
  dialog.setAcceptMode(mode);
  dialog.setDefaultSuffix(setup.DefaultSuffix);
  // Without this Qt asks before replacing a file, which the interface says its save dialog does
  // not do.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  if (!setup.SuggestedName.isEmpty()) dialog.selectFile(setup.SuggestedName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

// The longest run without a blank a box shows whole, and how much of each
// end of a longer one it keeps.
constexpr qsizetype kLongestWord = 100;
constexpr qsizetype kKeptEnd = 48;

}  // namespace

// Copies the text word by word with the blanks unchanged. A word of 100 characters stays whole;
// one of 150 keeps characters 0 to 47 and 102 to 149 around the ellipsis, 97 in all. As 100 is
// more than twice 48, the two ends never overlap.
QString ShortenedForBox(const QString& text) {
  QString shown;
  qsizetype start = 0;
  while (start < text.size()) {
    // On a leading blank the word is empty and the blank loop below moves on, so each pass
    // advances.
    qsizetype end = start;
    while (end < text.size() && !text.at(end).isSpace()) ++end;
    if (end - start > kLongestWord) {
      qsizetype headEnd = start + kKeptEnd, tailStart = end - kKeptEnd;
      if (text.at(headEnd - 1).isHighSurrogate()) --headEnd;  // no character cut in two
      if (text.at(tailStart).isLowSurrogate()) ++tailStart;
      shown += QStringView(text).mid(start, headEnd - start);
      shown += QChar(0x2026);
      shown += QStringView(text).mid(tailStart, end - tailStart);
    } else {
      shown += QStringView(text).mid(start, end - start);
    }
    while (end < text.size() && text.at(end).isSpace()) shown += text.at(end++);
    start = end;
  }
  return shown;
}

std::optional<QString> QtDialogService::AskOpenFileName(QWidget* parent,
                                                        const FileDialogSetup& setup) {
  return RunFileDialog(parent, QFileDialog::AcceptOpen, setup);
}

std::optional<QString> QtDialogService::AskSaveFileName(QWidget* parent,
                                                        const FileDialogSetup& setup) {
  return RunFileDialog(parent, QFileDialog::AcceptSave, setup);
}

void QtDialogService::ShowInformation(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, kTitle, ShortenedForBox(text), QMessageBox::Ok);
}

void QtDialogService::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, kTitle, ShortenedForBox(text), QMessageBox::Ok);
}

bool QtDialogService::AskYesNo(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, kTitle, ShortenedForBox(text), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

std::optional<std::int64_t> QtDialogService::AskCount(QWidget* parent, const QString& text, std::int64_t initial,
                                                      std::int64_t maximum) {
  // getInt works in int, so a larger maximum is cut to the largest int. The maximum must be at
  // least 1, or the clamp's bounds cross.
  const int top = static_cast<int>(std::min<std::int64_t>(maximum, std::numeric_limits<int>::max()));
  bool ok = false;
  const int n = QInputDialog::getInt(parent, kTitle, text,
                                     static_cast<int>(std::clamp<std::int64_t>(initial, 1, top)), 1, top, 1, &ok);
  if (!ok) return std::nullopt;
  return n;
}

std::optional<QString> QtDialogService::AskText(QWidget* parent, const QString& text, const QString& initial) {
  bool ok = false;
  const QString answer = QInputDialog::getText(parent, kTitle, text, QLineEdit::Normal, initial, &ok);
  if (!ok) return std::nullopt;
  return answer;
}

std::optional<int> QtDialogService::AskChoice(QWidget* parent, const QString& text, const QStringList& items,
                                              int initial) {
  bool ok = false;
  const QString chosen = QInputDialog::getItem(parent, kTitle, text, items, std::clamp<int>(initial, 0, items.size() - 1),
                                               false, &ok);
  if (!ok) return std::nullopt;
  // The dialog returns the item's text, so its position is looked up; among equal items the first
  // counts.
  const int index = static_cast<int>(items.indexOf(chosen));
  return index < 0 ? std::nullopt : std::optional<int>(index);
}
