#include "app/commentary_page.h"

#include <QPlainTextEdit>

#include "app/dialog_service.h"
#include "core/commentary.h"
#include "core/figures.h"

CommentaryPage::CommentaryPage(QWidget* window, const corvanta::WorldState& world,
                               DialogService& dialogs, QPlainTextEdit& memo)
    : window_(window), world_(world), dialogs_(dialogs), memo_(memo) {}

void CommentaryPage::Load() {
  const auto text = corvanta::LoadCommentaryText(corvanta::CommentaryName(world_.CurrentFile));
  if (!text) return;  // no commentary: the memo keeps its text
  const QString loaded = QString::fromLocal8Bit(*text);
  if (loaded != memo_.toPlainText()) memo_.setPlainText(loaded);  // a change: NoteChange
}

void CommentaryPage::Save() {
  corvanta::SaveCommentaryText(corvanta::CommentaryName(world_.CurrentFile),
                               memo_.toPlainText().toLocal8Bit().toStdString());
}

void CommentaryPage::Leave() {
  if (changed_ == 0) return;
  changed_ = 0;
  // A title names no configuration, so there is no commentary file to save to.
  if (!corvanta::NamesAFile(world_.CurrentFile)) return;
  if (dialogs_.AskYesNo(window_, QStringLiteral("The text was changed. Save now?"))) Save();
}
