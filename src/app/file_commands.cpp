// Start-up, the file commands, the velocity reset and the commentary.
#include "app/main_window.h"
#include "core/figures.h"
#include "core/view.h"

void TMainForm::FormCreate() {
  ComputeCentre();
  world_.Scale = 120.0L;
  world_.FigureAngles = corvanta::Angles{};
  world_.FigureMode = 1;
  world_.PondonCount = corvanta::MaxPondons;
  world_.FigureKind = 1;
  corvanta::MakeFigureMatrix(world_);
  corvanta::BuildFigure(world_);
  world_.CurrentFile = "ThetraSpiral";
  steps_ = corvanta::ViewSteps{};
  FillListing();
  world_.StopRequested = 1;
  world_.TimeStep = 0.0001L;
  world_.AnnDistance = 0.01L;
}

void TMainForm::Open1Click() {}

void TMainForm::Save1Click() {}

void TMainForm::Saveas1Click() {}

void TMainForm::Velons1Click() {}

void TMainForm::Null00Click() {}

void TMainForm::CommentChange() {}

void TMainForm::CommentExit() {}
