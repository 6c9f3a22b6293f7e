// Start-up, the file commands, the velocity reset and the commentary.
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <string>

#include "app/decimal_separator.h"
#include "app/main_window.h"
#include "app/ui_style.h"
#include "core/commentary.h"
#include "core/config_file.h"
#include "core/errors.h"
#include "core/figures.h"
#include "core/start_file.h"
#include "core/view.h"

namespace {

const char kSpiralTitle[] = "ThetraSpiral";
const char kZelonsTitle[] = "This is a stabil structur of zelons";
const char kEasySquareTitle[] = "The easy square";

std::string FileNameOf(const QString& name) { return name.toLocal8Bit().toStdString(); }
QString TextOf(const std::string& name) { return QString::fromLocal8Bit(name); }

// False for the titles of the built-in sets and for an empty name: nothing
// on disk goes by them.
bool IsFileName(const std::string& name) {
  return !name.empty() && name != kSpiralTitle && name != kZelonsTitle && name != kEasySquareTitle;
}

// The configuration file into w.Record; a file that cannot be opened is an error.
void ReadConfigOrFail(corvanta::WorldState& w, const std::string& name) {
  if (corvanta::ReadConfigFile(w, name)) return;
  const QFileInfo info(TextOf(name));
  throw corvanta::IoError(name, info.exists() ? "Access denied" : "File not found");
}

}  // namespace

void TMainForm::LoadCommentary() {
  const auto text = corvanta::LoadCommentaryText(corvanta::CommentaryName(world_.CurrentFile));
  if (!text) return;  // no commentary: the memo keeps its text
  const QString loaded = QString::fromLocal8Bit(*text);
  if (loaded != Comment->toPlainText()) Comment->setPlainText(loaded);  // a change: CommentChange
}

void TMainForm::SaveCommentary() {
  corvanta::SaveCommentaryText(corvanta::CommentaryName(world_.CurrentFile),
                               Comment->toPlainText().toLocal8Bit().toStdString());
}

void TMainForm::FormCreate() {
  ComputeCentre();
  world_.Scale = 120.0L;
  world_.FigureAngles = corvanta::Angles{};
  world_.FigureMode = 1;
  world_.PondonCount = corvanta::MaxPondons;
  world_.FigureKind = corvanta::BuiltInFigure::Spiral;
  corvanta::MakeFigureMatrix(world_);

  // Each failing file step shows its error box; start-up goes on with the
  // fall-back, so the window always comes up complete.
  const std::string startPath = FileNameOf(startFilePath_);
  enum class Start { Missing, Empty, Named, Unreadable } start = Start::Unreadable;
  RunGuarded(this, dialogs_, [&] {
    if (!corvanta::ReadStartFile(world_, startPath))
      start = Start::Missing;
    else
      start = world_.StartFileName.empty() ? Start::Empty : Start::Named;
  });
  if (start == Start::Missing)
    RunGuarded(this, dialogs_, [&] { corvanta::CreateEmptyStartFile(startPath); });

  bool configurationRead = false;
  if (start != Start::Named) {
    corvanta::BuildFigure(world_);
    world_.CurrentFile = kSpiralTitle;
  } else {
    world_.FigureMode = 0;
    Go->setEnabled(true);
    world_.CurrentFile = world_.StartFileName;
    FName->setText(TextOf(world_.CurrentFile));
    bool opened = false;
    const bool readWhole = RunGuarded(this, dialogs_, [&] {
      opened = corvanta::ReadConfigFile(world_, world_.CurrentFile);
    });
    if (opened && readWhole) {
      corvanta::RestoreConfig(world_);
      configurationRead = true;
      RunGuarded(this, dialogs_, [&] { LoadCommentary(); });
    } else {
      // Cannot be opened, or too short to hold a configuration: the easy square.
      corvanta::BuildFigure(world_);
      FName->setText(QString::fromLatin1(kEasySquareTitle));
    }
  }

  steps_ = corvanta::ViewSteps{};
  FillListing();
  if (!configurationRead) {
    world_.TimeStep = 0.0001L;
    world_.AnnDistance = 0.01L;
  }
  EditDT->setText(RealText(world_.TimeStep));
  world_.StopRequested = 1;
}

void TMainForm::Open1Click() {
  const auto chosen = dialogs_.AskOpenFileName(this);
  if (!chosen) return;
  world_.FigureMode = 0;
  Go->setEnabled(true);
  Null00->setEnabled(true);
  world_.CurrentFile = FileNameOf(*chosen);
  FName->setText(TextOf(world_.CurrentFile));
  ReadConfigOrFail(world_, world_.CurrentFile);
  world_.StartFileName = world_.CurrentFile;
  corvanta::WriteStartFile(world_, FileNameOf(startFilePath_));
  corvanta::RestoreConfig(world_);
  world_.StepCount = 0;
  LTime->setText(QStringLiteral("0"));
  DrawScene();
  FillListing();
  EditDT->setText(RealText(world_.TimeStep));
  LoadCommentary();
}

void TMainForm::Save1Click() {
  if (world_.FigureMode != 0) return;
  if (!IsFileName(world_.CurrentFile)) {
    Saveas1Click();  // a title names no file: choose one
    return;
  }
  corvanta::WriteConfigFile(world_, world_.CurrentFile);
}

void TMainForm::Saveas1Click() {
  if (world_.FigureMode != 0) return;
  const auto chosen = dialogs_.AskSaveFileName(this);
  if (!chosen) return;
  world_.CurrentFile = FileNameOf(*chosen);
  FName->setText(TextOf(world_.CurrentFile));
  corvanta::WriteConfigFile(world_, world_.CurrentFile);
  world_.StartFileName = world_.CurrentFile;
  corvanta::WriteStartFile(world_, FileNameOf(startFilePath_));
}

void TMainForm::Velons1Click() {
  world_.FigureMode = 0;
  Go->setEnabled(true);
  Null00->setEnabled(true);
  if (!corvanta::ReadStartFile(world_, FileNameOf(startFilePath_))) {
    dialogs_.ShowInformation(this, QStringLiteral("The start File not found."));
    return;
  }
  if (world_.StartFileName.empty()) {
    corvanta::BuildFigure(world_);
    world_.CurrentFile = kZelonsTitle;
    FillListing();
    FName->setText(TextOf(world_.CurrentFile));
    DrawScene();
    return;
  }
  world_.CurrentFile = world_.StartFileName;
  FName->setText(TextOf(world_.CurrentFile));
  if (!corvanta::ReadConfigFile(world_, world_.CurrentFile)) {
    corvanta::BuildFigure(world_);  // the next repaint draws and lists it
    return;
  }
  corvanta::RestoreConfig(world_);
  DrawScene();
  FillListing();
}

void TMainForm::Null00Click() {
  if (world_.FigureMode != 0 || world_.StopRequested == 0) return;
  for (int i = 1; i <= corvanta::MaxPondons; ++i) {
    world_.VelV[i] = world_.VelU[i] = world_.VelW[i] = 0;
    world_.NewV[i] = world_.NewU[i] = world_.NewW[i] = 0;
  }
  Null00->setText(QStringLiteral("Yes Null"));
  SetColour(Null00, QPalette::ButtonText, QColor(128, 0, 0));
  FillListing();
  const auto chosen = dialogs_.AskSaveFileName(this);
  if (!chosen) return;  // the velocities stay zero
  world_.CurrentFile = FileNameOf(*chosen);
  FName->setText(TextOf(world_.CurrentFile));
  corvanta::WriteConfigFile(world_, world_.CurrentFile);
  world_.StartFileName = world_.CurrentFile;
  corvanta::WriteStartFile(world_, FileNameOf(startFilePath_));
}

void TMainForm::CommentChange() { CommentChanged = 1; }

void TMainForm::CommentExit() {
  if (CommentChanged == 0) return;
  CommentChanged = 0;
  // A title names no configuration, so there is no commentary file to save to.
  if (!IsFileName(world_.CurrentFile)) return;
  if (dialogs_.AskYesNo(this, QStringLiteral("The text was changed. Save now?"))) SaveCommentary();
}
