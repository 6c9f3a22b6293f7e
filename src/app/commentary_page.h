#pragma once
// The Commentary page: the memo that shows the commentary file beside the
// current configuration, what counts as a change of it, and the question
// that saves it when the user leaves the memo.
//
// A commentary is shown as it was read and written back the same way (its
// encoding and line breaks, see core/commentary.h); only typing changes it.
// Notes typed where there is no file to save them beside (the figure or a
// built-in set is shown, or the commentary would be the configuration
// itself) stay unsaved and are asked about once the configuration is saved
// under a name.

#include <optional>
#include <string>

#include "core/commentary.h"
#include "core/commentary_integrator.h"
#include "core/errors.h"
#include "core/formula.h"
#include "core/world_state.h"

class DialogService;
class QPlainTextEdit;
class QWidget;

class CommentaryPage {
 public:
  CommentaryPage(QWidget* window, const corvanta::WorldState& world, DialogService& dialogs,
                 QPlainTextEdit& memo);

  // The commentary of CurrentFile into the memo; without one the memo keeps
  // its text. Loading is no change. One that is refused (too large, not a
  // regular file) throws IoError, and is never written over afterwards.
  // True when a commentary was loaded.
  bool Load();
  // The formula the commentary the last Load read names in its line
  // "Formula: X" (core/commentary_formula.h); nullopt when it names none or
  // that Load read no commentary.
  std::optional<corvanta::Formula> LoadedFormula() const { return loadedFormula_; }
  // The commentary's line "Integrator: X" (core/commentary_integrator.h) as
  // the last Load read it: the integrator it names, or a bad line's name;
  // neither when that Load read no commentary.
  const corvanta::CommentaryIntegratorLine& LoadedIntegrator() const { return loadedIntegrator_; }
  // The page of CurrentFile as it is on disk: its commentary, or an empty
  // page where it has none (or names no file). No change. A refused one
  // throws IoError as Load does, the page then empty.
  void ShowPageOfCurrentFile();
  // The memo's text into the commentary of CurrentFile.
  void Save();

  // The memo's text changed (CommentChange).
  void NoteChange() { changed_ = 1; }
  // Leaving the memo (CommentExit): after a change, asks whether to save it
  // when there is a file to save it to.
  void Leave();
  // The configuration was just saved under a chosen name: a change not yet
  // asked about is asked about now.
  void OfferUnsaved() { Leave(); }
  // The editor's OK made a new file current: a change not yet asked about
  // is asked about now and stays in the memo; without one the memo shows
  // the new file's commentary, or is empty when it has none.
  void FollowNamedFile();

 private:
  // The commentary file of CurrentFile; nullopt where there is none.
  std::optional<std::string> FileName() const;
  // An empty page, read from no file, unchanged.
  void ShowEmptyPage();
  void ShowText(const std::string& utf8);
  std::string MemoText() const;

  QWidget* window_;
  const corvanta::WorldState& world_;
  DialogService& dialogs_;
  QPlainTextEdit& memo_;
  corvanta::FlagByte changed_ = 0;        // CommentChanged: typed since last asked
  corvanta::CommentaryFile read_;     // how the text in the memo was read
  std::optional<corvanta::IoError> refused_;  // the last commentary that could not be loaded
  std::optional<corvanta::Formula> loadedFormula_;  // named by the commentary the last Load read
  corvanta::CommentaryIntegratorLine loadedIntegrator_;  // the same Load's "Integrator:" line
};
