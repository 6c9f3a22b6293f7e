#include "app/lab_tools.h"

#include <QWidget>

#include "app/dialog_service.h"
#include "app/file_commands.h"
#include "app/file_names.h"
#include "app/run_plot_view.h"
#include "app/run_watch.h"
#include "app/scene_renderer.h"
#include "core/figures.h"
#include "core/world_state.h"
#include "core/view.h"
#include "core/view_fit.h"
#include "core/world_history.h"

#include <utility>

LabTools::LabTools(QWidget* window, corvanta::WorldState& world, DialogService& dialogs,
                   RunWatch& watch, FileCommands& files, SceneRenderer& renderer, RunPlotView& plot,
                   std::function<void()> endRun)
    : window_(window),
      world_(world),
      dialogs_(dialogs),
      watch_(watch),
      files_(files),
      renderer_(renderer),
      plot_(plot),
      endRun_(std::move(endRun)) {}

void LabTools::StartAfresh() {
  watch_.StartAfresh(!world_.StopRequested);
  renderer_.RestartTrails();
  plot_.Refresh(true);
}

void LabTools::ShowRestored(const corvanta::WorldState& earlier) {
  endRun_();
  const FileCommands::Before before = files_.BeforeRestore(earlier);
  corvanta::RestoreSimulation(world_, earlier);
  StartAfresh();
  files_.ShowRestored(before);
}

void LabTools::BackToStart() {
  if (!watch_.RunStart()) {
    dialogs_.ShowInformation(window_, QStringLiteral("No run has started yet."));
    return;
  }
  ShowRestored(*watch_.RunStart());
}

void LabTools::RevertToFile() {
  if (!corvanta::NamesAFile(world_.CurrentFile)) {
    dialogs_.ShowInformation(window_, QStringLiteral("There is no file to revert to."));
    return;
  }
  files_.OpenFile(ShownFileName(world_.CurrentFile));
}

void LabTools::Undo() {
  if (const auto earlier = watch_.History().TakeLast()) ShowRestored(*earlier);
}

void LabTools::Fit(int pictureWidth, int pictureHeight) {
  if (world_.FigureMode) return;  // the figure has no pondons to fit
  corvanta::ViewBox box = corvanta::LiveSceneBox(world_);
  // A tenth of the picture free on every side.
  const int marginX = corvanta::FitMarginOf(pictureWidth), marginZ = corvanta::FitMarginOf(pictureHeight);
  renderer_.AddTrailsTo(box);  // nothing while the trails are off
  if (renderer_.ShowNumbers() != 0) {
    // A number is drawn right of and below its point (with large points
    // beside the disc, in its own font): the points fit into a picture
    // smaller by the widest number, so the numbers fit too.
    const QSize reach = renderer_.NumberReach();
    pictureWidth -= reach.width();
    pictureHeight -= reach.height();
  }
  corvanta::FitViewToBox(world_, box, pictureWidth, pictureHeight, marginX, marginZ);
  renderer_.RedrawView();
}
