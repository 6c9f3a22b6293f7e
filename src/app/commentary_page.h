#pragma once
// The Commentary page: the memo that shows the commentary file beside the
// current configuration, what counts as a change of it, and the question
// that saves it when the user leaves the memo.

#include "core/world_state.h"

class DialogService;
class QPlainTextEdit;
class QWidget;

class CommentaryPage {
 public:
  CommentaryPage(QWidget* window, const corvanta::WorldState& world, DialogService& dialogs,
                 QPlainTextEdit& memo);

  // The commentary of CurrentFile into the memo; without one the memo keeps
  // its text. A loaded text that differs from the memo's counts as a change.
  void Load();
  // The memo's text into the commentary of CurrentFile.
  void Save();

  // The memo's text changed (CommentChange).
  void NoteChange() { changed_ = 1; }
  // Leaving the memo (CommentExit): after a change, asks whether to save it.
  void Leave();

 private:
  QWidget* window_;
  const corvanta::WorldState& world_;
  DialogService& dialogs_;
  QPlainTextEdit& memo_;
  corvanta::Flag changed_ = 0;  // CommentChanged: changed since last asked
};
