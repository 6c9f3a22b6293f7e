/*
 * Brings a configuration into the world from a file, a built-in set or the editor, and then the
 * window's controls, picture and listing into line with it. Opening goes in a fixed order: the
 * undo hook, pondon mode, the read, the current file, the start file, RestoreConfig, the redraw
 * from step 0, and last the commentary with its hooks. Start-up and ShowRestored guard their file
 * steps and carry on, whereas Open and Save let exceptions out to the caller. FigureMode is shared
 * by all of it and decides what BuildFigure makes and whether saving does anything.
 */
#include "app/file_commands.h"

#include "core/run_step.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <utility>

#include "app/commentary_page.h"
#include "app/dialog_service.h"
#include "app/edit_dialog.h"
#include "app/error_guard.h"
#include "app/file_names.h"
#include "app/fitted_text.h"
#include "app/listing_model.h"
#include "app/program_places.h"
#include "app/recent_files.h"
#include "app/reset_mark.h"
#include "app/scene_renderer.h"
#include "app/ui_style.h"
#include "app/window_numbers.h"
#include "core/config_file.h"
#include "core/figures.h"
#include "core/start_file.h"
#include "core/view.h"

using corvanta::BuiltInFigure;

// Apart from the start file's path, everything is kept by reference or pointer, so it has to
// outlive this object.
FileCommands::FileCommands(QWidget* window, corvanta::WorldState& world, DialogService& dialogs,
                           QString startFilePath, SceneRenderer& renderer, ListingModel& listing,
                           CommentaryPage& commentary, RecentFiles& recent, Controls controls)
    : window_(window),
      world_(world),
      dialogs_(dialogs),
      startFilePath_(std::move(startFilePath)),
      renderer_(renderer),
      listing_(listing),
      commentary_(commentary),
      recent_(recent),
      ui_(controls) {}

std::string FileCommands::StartPath() const { return LocalFileName(startFilePath_); }

// Passing world_.CurrentFile itself is fine: the assignment changes nothing and the call just
// refreshes the field, as ShowRestored and RunEditor need after CurrentFile was set elsewhere.
void FileCommands::SetCurrentFile(const std::string& file, Field field) {
  world_.CurrentFile = file;
  if (field == Field::Shows) ShowFromStart(*ui_.FName, ShownFileName(file));
}

// FigureMode is the opposite of the argument. The two buttons are off while the figure shows, in
// step with ResetVelocities, which returns at once in that mode.
void FileCommands::SetPondonMode(bool pondons) {
  world_.FigureMode = !pondons;
  ui_.Go->setEnabled(pondons);
  ui_.Null00->setEnabled(pondons);
}

// Runs on repaints, so the field's text is left alone.
void FileCommands::FollowStartFile() {
  SetCurrentFile(world_.StartFileName, Field::KeepsItsText);
}

// --- Start-up ---

void FileCommands::StartUp(std::int32_t centreX, std::int32_t centreY) {
  corvanta::StartView(world_, centreX, centreY);
  world_.FigureMode = true;
  world_.PondonCount = corvanta::MaxPondons;
  world_.FigureKind = BuiltInFigure::Spiral;

  // Unreadable is the initial value because a read that throws never reaches the assignments
  // below; the guard shows the error and start-up goes on with the figure.
  const std::string startPath = StartPath();
  enum class Start { Missing, Empty, Named, Unreadable } start = Start::Unreadable;
  RunGuarded(window_, dialogs_, [&] {
    if (!corvanta::ReadStartFile(world_, startPath))
      start = Start::Missing;
    else
      start = world_.StartFileName.empty() ? Start::Empty : Start::Named;
  });
  // Only a missing start file is created. One that exists but could not be read is not overwritten
  // with an empty one.
  if (start == Start::Missing)
    RunGuarded(window_, dialogs_, [&] { corvanta::CreateEmptyStartFile(startPath); });

  bool configurationRead = false;
  if (start == Start::Named) {
    configurationRead = OpenStartConfiguration();
  } else {
    corvanta::BuildFigure(world_);
    SetCurrentFile(corvanta::SpiralTitle, Field::KeepsItsText);
  }
  listing_.FillListing(world_);
  // The spiral and the easy square bring no settings from a file, so they get these defaults; a
  // configuration that was read keeps its own time step and distance.
  if (!configurationRead) {
    world_.TimeStep = 0.0001L;
    world_.AnnDistance = 0.01L;
  }
  ShowFromStart(*ui_.EditDT, RealText(world_.TimeStep));
  world_.StopRequested = true;
}

// Pondon mode is set before anything is read, so that the fall-back BuildFigure makes pondons and
// not the spiral.
bool FileCommands::OpenStartConfiguration() {
  SetPondonMode(true);
  SetCurrentFile(world_.StartFileName);
  bool opened = false;
  const bool readWhole = RunGuarded(window_, dialogs_, [&] {
    opened = static_cast<bool>(corvanta::ReadConfigFile(world_, world_.CurrentFile));
  });
  if (!opened || !readWhole) {
    // Cannot be opened, or too short to hold a configuration: the easy square.
    corvanta::BuildFigure(world_);
    // Only the field gets this title; world_.CurrentFile still holds the start file's name.
    ShowFromStart(*ui_.FName, QString::fromLatin1(corvanta::EasySquareTitle));
    return false;
  }
  corvanta::RestoreConfig(world_);
  // Guarded apart from the read: a commentary that fails shows its box, but the configuration
  // still counts as read and StartUp keeps its time step.
  RunGuarded(window_, dialogs_, [&] { LoadCommentaryAndFormula(); });
  return true;
}

// --- Open, Save, Save As, New ---

void FileCommands::ShowFromStep0() {
  // The world's count and the label are reset together, and FreshWorld comes last so that its
  // listener finds the window already up to date.
  corvanta::ResetStepCount(world_);
  SetFittedText(*ui_.LTime, QStringLiteral("0"));
  renderer_.DrawScene();
  listing_.FillListing(world_);
  ShowFromStart(*ui_.EditDT, RealText(world_.TimeStep));
  hooks_.FreshWorld();
}

// Returns copies of both names, because the restore overwrites the world they come from and
// ShowRestored compares against them.
FileCommands::Before FileCommands::BeforeRestore(const corvanta::WorldState& restored) {
  if (restored.CurrentFile != world_.CurrentFile) commentary_.Leave();
  return {world_.CurrentFile, world_.StartFileName};
}

void FileCommands::ShowRestored(const Before& before) {
  SetPondonMode(!world_.FigureMode);
  SetCurrentFile(world_.CurrentFile);
  SetFittedText(*ui_.LTime, QString::number(world_.StepCount));
  ShowFromStart(*ui_.EditDT, RealText(world_.TimeStep));
  renderer_.RedrawView();
  listing_.FillListing(world_);
  // The window shows the restored world whatever the files below say; a
  // file that fails shows its box afterwards.
  if (world_.StartFileName != before.StartFileName)
    RunGuarded(window_, dialogs_, [&] { corvanta::WriteStartFile(world_, StartPath()); });
  if (world_.CurrentFile != before.CurrentFile)
    RunGuarded(window_, dialogs_, [&] { commentary_.ShowPageOfCurrentFile(); });
}

void FileCommands::Open() {
  const auto chosen =
      dialogs_.AskOpenFileName(window_, DialogSetupFor(corvanta::DialogPurpose::Open, world_.CurrentFile));
  if (chosen) OpenChosen(*chosen);
}

// A throw from OpenFile skips the second line, so a file that failed to open does not enter the
// recent files.
void FileCommands::OpenChosen(const QString& name) {
  OpenFile(name);
  recent_.Add(name);
}

// OpenFile switches to pondon mode before it reads, so a failure has to switch back and redraw the
// figure if that was showing. The exception then goes on to the caller.
void FileCommands::OpenNamed(const QString& name) {
  const bool figureShown = world_.FigureMode;
  try {
    OpenFile(name);
  } catch (...) {
    if (figureShown) {
      SetPondonMode(false);
      renderer_.DrawFigure();
    }
    throw;
  }
  recent_.Add(name);
}

void FileCommands::OpenFile(const QString& name) {
  hooks_.BeforeChange();
  SetPondonMode(true);
  // A file that cannot be read leaves the current file, which Save writes
  // and the file name field names, as it was; the error names the file.
  const std::string file = LocalFileName(name);
  corvanta::ReadConfigFileOrThrow(world_, file);
  SetCurrentFile(file);
  // Follows SetCurrentFile, here as in SaveUnderChosenName, because the call is given no
  // configuration name and has only the world to take it from.
  corvanta::MakeStartConfiguration(world_, StartPath());
  corvanta::RestoreConfig(world_);
  ShowFromStep0();
  LoadCommentaryAndFormula();
}

void FileCommands::LoadCommentaryAndFormula() {
  commentary_.Load();
  if (const auto formula = commentary_.LoadedFormula()) hooks_.FormulaNamed(*formula);
  const corvanta::CommentaryIntegratorLine& line = commentary_.LoadedIntegrator();
  // A bad line is passed on too, so the listener hears of it; only a commentary without such a
  // line stays silent.
  if (line.Kind || line.BadLine) hooks_.IntegratorLine(line);
}

void FileCommands::Save() {
  if (world_.FigureMode) return;
  if (!corvanta::NamesAFile(world_.CurrentFile)) {
    SaveAs();  // a title names no file: choose one
    return;
  }
  corvanta::WriteConfigFile(world_, world_.CurrentFile);
}

void FileCommands::SaveAs() {
  if (world_.FigureMode) return;
  SaveUnderChosenName();
}

void FileCommands::SaveUnderChosenName(const FileDialogSetup& setup) {
  const auto chosen =
      dialogs_.AskSaveFileName(window_, DialogSetupFor(corvanta::DialogPurpose::Save,
                                                       world_.CurrentFile, setup));
  if (!chosen) return;
  // A write that fails leaves the window naming what it named before, so
  // that the next Save does not go elsewhere.
  const std::string before = world_.CurrentFile;
  // The field's text is kept separately because it can differ from CurrentFile, as after start-up,
  // and so could not be rebuilt from the name.
  const QString shown = ui_.FName->text();
  SetCurrentFile(LocalFileName(*chosen));
  try {
    corvanta::WriteConfigFile(world_, world_.CurrentFile);
  } catch (...) {
    SetCurrentFile(before, Field::KeepsItsText);
    ui_.FName->setText(shown);
    throw;
  }
  // Reached only after a successful write, so neither the start file nor the recent files come to
  // name a failed save.
  corvanta::MakeStartConfiguration(world_, StartPath());
  recent_.Add(*chosen);
  commentary_.OfferUnsaved();
}

void FileCommands::New(TEditDlg& editor) {
  hooks_.BeforeChange();
  RunEditor(editor);  // cancelled: accepted slots stay
}

void FileCommands::NewEmpty(TEditDlg& editor) {
  hooks_.BeforeChange();
  // A full copy, taken before the slots are emptied. Cancelling needs only the world, picture and
  // listing put back, since RunEditor returns before it touches the controls.
  const corvanta::WorldState kept = world_;
  corvanta::EmptyAllSlots(world_);
  if (RunEditor(editor)) return;
  world_ = kept;  // the picture and the listing showed the empty world meanwhile
  renderer_.RedrawView();
  listing_.FillListing(world_);
}

bool FileCommands::RunEditor(TEditDlg& editor) {
  // Taken before the dialog runs, since the editor itself may change CurrentFile; the comparison
  // below then tells whether the commentary has to follow a new name.
  const std::string before = world_.CurrentFile;
  // Modal: a run in progress waits here until the dialog closes.
  if (editor.exec() != QDialog::Accepted) return false;
  SetPondonMode(true);
  SetCurrentFile(world_.CurrentFile);  // the editor's OK chose it
  ShowFromStep0();
  if (corvanta::NamesAFile(world_.CurrentFile)) recent_.Add(ShownFileName(world_.CurrentFile));
  if (world_.CurrentFile != before) commentary_.FollowNamedFile();
  return true;
}

// --- Show Images ---

void FileCommands::ShowPondons() {
  SetPondonMode(true);
  if (!corvanta::ReadStartFile(world_, StartPath())) {
    dialogs_.ShowInformation(window_, QStringLiteral("The start File not found."));
    return;
  }
  if (world_.StartFileName.empty()) {
    corvanta::BuildFigure(world_);
    SetCurrentFile(corvanta::BuiltInSetTitle);
    listing_.FillListing(world_);
    renderer_.DrawScene();
    hooks_.FreshWorld();
    return;
  }
  SetCurrentFile(world_.StartFileName);
  if (!corvanta::ReadConfigFile(world_, world_.CurrentFile)) {
    corvanta::BuildFigure(world_);  // the next repaint draws and lists it
    hooks_.FreshWorld();
    return;
  }
  corvanta::RestoreConfig(world_);
  renderer_.DrawScene();
  listing_.FillListing(world_);
  hooks_.FreshWorld();
}

void FileCommands::ShowSpiral() {
  SetPondonMode(false);
  // The same call builds the pondon set in ShowPondons, so the mode must be switched first.
  corvanta::BuildFigure(world_);
  renderer_.DrawFigure();
}

// --- Velocity reset ---

void FileCommands::ResetVelocities() {
  // Works only on pondons and only while StopRequested is set, as StartUp leaves it.
  if (world_.FigureMode || !world_.StopRequested) return;
  // Must precede ZeroVelocities, so that an undo can still bring the old velocities back.
  hooks_.BeforeChange();
  corvanta::ZeroVelocities(world_);
  ShowResetMark(*ui_.Null00, true);
  listing_.FillListing(world_);
  FileDialogSetup why;
  why.Caption = QStringLiteral("Save the configuration with all velocities set to 0");
  SaveUnderChosenName(why);  // cancelled: the velocities stay zero
}
