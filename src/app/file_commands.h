#pragma once
// The commands that move configurations between the world and its files:
// start-up with its fall-backs, Open, Save, Save As, File > New after the
// editor, Show Images (the pondons or the figure), the velocity reset, and
// which file is current. Each keeps the window in line: the file name field,
// Go and the velocity reset button, the step counter and the time-step field.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "app/dialog_service.h"
#include "core/commentary_integrator.h"
#include "core/formula.h"
#include "core/world_state.h"

class CommentaryPage;
class DialogService;
class ListingModel;
class RecentFiles;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class SceneRenderer;
class TEditDlg;

class FileCommands {
 public:
  // The controls the commands keep in line.
  struct Controls {
    QLineEdit* FName;
    QLineEdit* EditDT;
    QLabel* LTime;
    QPushButton* Go;
    QToolButton* Null00;
  };

  FileCommands(QWidget* window, corvanta::WorldState& world, DialogService& dialogs,
               QString startFilePath, SceneRenderer& renderer, ListingModel& listing,
               CommentaryPage& commentary, RecentFiles& recent, Controls controls);

  const QString& StartFilePath() const { return startFilePath_; }

  // Who hears of the commands' changes: BeforeChange before a command that
  // can be undone changes the world (Open, New, the velocity reset);
  // FreshWorld after a loaded, made or built set of pondons is shown;
  // FormulaNamed when an opened configuration's commentary names a formula;
  // IntegratorLine when it has an "Integrator:" line (good or bad).
  struct Hooks {
    std::function<void()> BeforeChange = [] {};
    std::function<void()> FreshWorld = [] {};
    std::function<void(corvanta::Formula)> FormulaNamed = [](corvanta::Formula) {};
    std::function<void(const corvanta::CommentaryIntegratorLine&)> IntegratorLine =
        [](const corvanta::CommentaryIntegratorLine&) {};
  };
  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // An earlier world brought back (a rewind, an undo), in two halves around
  // the restore. BeforeRestore, while the world is still the current one:
  // when the restore changes the current file, typed commentary not yet
  // asked about is asked about (and saved beside the file it was typed for).
  // ShowRestored: the window in line with the restored world, as after Open
  // but with its own step count and current file; the start file names the
  // restored start configuration (written as Open writes it) and, when the
  // file changed, the Commentary page shows the restored file's commentary
  // as it is on disk (an empty page where it has none).
  struct Before {
    std::string CurrentFile;
    std::string StartFileName;
  };
  Before BeforeRestore(const corvanta::WorldState& restored);
  void ShowRestored(const Before& before);

  // The start-up sequence, from the view's centre on; every failing file
  // step shows its error box and start-up goes on with its fall-back.
  void StartUp(std::int32_t centreX, std::int32_t centreY);
  void Open();
  // Open of a file already chosen.
  void OpenFile(const QString& name);
  // Open of a file chosen in the Open dialog, which then heads the recent
  // files.
  void OpenChosen(const QString& name);
  // OpenChosen of a file named outside the dialog (the command line, a drop
  // on the window, File > Examples, File > Recent Files), except that a file
  // that cannot be opened leaves the figure shown when it was: the window
  // stays as start-up left it.
  void OpenNamed(const QString& name);
  void Save();
  void SaveAs();
  // File > New: the editor, and when it is accepted the pondons it made.
  void New(TEditDlg& editor);
  // File > New Empty: New on a world of no live slot (the time step and
  // annihilation as they are); cancelled, the world is as it was.
  void NewEmpty(TEditDlg& editor);
  // Show Images > Zelons: the start configuration, or the built-in set.
  void ShowPondons();
  // Show Images > Spiral: the built-in figure.
  void ShowSpiral();
  // Null00: zero velocities, then saves them under a chosen name.
  void ResetVelocities();
  // A repaint in pondon mode makes the start configuration current again.
  void FollowStartFile();

  // Whether the file name field shows the new current file too.
  enum class Field { Shows, KeepsItsText };
  // The one place CurrentFile changes, with the field that shows it.
  void SetCurrentFile(const std::string& file, Field field = Field::Shows);

 private:
  std::string StartPath() const;
  // The editor, then New's steps when it is accepted; false when cancelled.
  bool RunEditor(TEditDlg& editor);
  // Which display mode the commands that run pondons follow.
  void SetPondonMode(bool pondons);
  // The start configuration at start-up; true when it was read.
  bool OpenStartConfiguration();
  // A loaded or made configuration from its first step on.
  void ShowFromStep0();
  // The commentary of the configuration just opened, and the formula and
  // integrator it names.
  void LoadCommentaryAndFormula();
  // The save dialog, then the configuration under the chosen name, which
  // the start file then names. Nothing when the dialog is cancelled.
  void SaveUnderChosenName(const FileDialogSetup& setup = {});

  QWidget* window_;
  corvanta::WorldState& world_;
  DialogService& dialogs_;
  QString startFilePath_;
  SceneRenderer& renderer_;
  ListingModel& listing_;
  CommentaryPage& commentary_;
  RecentFiles& recent_;
  Controls ui_;
  Hooks hooks_;
};
