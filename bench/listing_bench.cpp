// Cost of one FillListing with 48 live slots and the notice that follows it
// (a run holds the notices between presentations, so its steps pay only the
// copy), and, for comparison, of making the texts of all 240 value cells
// after every value changed (what a presentation's repaint of a fully
// visible grid costs at most for its texts); and of one repaint of the whole
// listing grid as the window shows it, its 15-digit values fitted to their
// cells, against the toolkit's plain cells that cut them with "..." (arg 1).
#include <QApplication>
#include <QStyledItemDelegate>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/dialog_service.h"
#include "app/listing_model.h"
#include "app/listing_view.h"
#include "app/main_window.h"
#include "core/world_state.h"
#include "qt_bench_main.h"

namespace {

struct Window {
  corvanta::WorldState world;
  QtDialogService dialogs;
  std::unique_ptr<TMainForm> form;

  Window() {
    form = std::make_unique<TMainForm>(world, dialogs, QStringLiteral("/nonexistent/Start.048"));
    world.FigureMode = false;
    world.PondonCount = corvanta::MaxPondons;
    for (int i = 1; i <= corvanta::MaxPondons; ++i) {
      world.Present[i] = 1;
      world.ParamA[i] = 1.0L / (i + 2);
      world.ParamB[i] = i * 0.7L;
      world.PosX[i] = world.FigX[i] = 0.1L * i - 2.3L;
      world.PosY[i] = world.FigY[i] = 1.0L / (7 * i);
      world.PosZ[i] = world.FigZ[i] = -3.14159L * i;
    }
    form->show();
    QApplication::processEvents();
  }
};

Window& TheWindow() {
  static Window window;
  return window;
}

void BM_FillListing48(benchmark::State& state) {
  Window& w = TheWindow();
  for (auto _ : state) {
    w.form->FillListing();
    w.world.PosX[1] += 1e-9L;  // a step moved something
  }
  QApplication::processEvents();
}
BENCHMARK(BM_FillListing48);

void BM_FormatAllValueCells(benchmark::State& state) {
  Window& w = TheWindow();
  w.form->FillListing();
  ListingModel* model = w.form->listingModel();
  for (auto _ : state) {
    // Every value new, as after a step: the texts are made anew.
    state.PauseTiming();
    for (int i = 1; i <= corvanta::MaxPondons; ++i) {
      w.world.ParamA[i] = -w.world.ParamA[i];
      w.world.ParamB[i] = -w.world.ParamB[i];
      w.world.PosX[i] = -w.world.PosX[i];
      w.world.PosY[i] = -w.world.PosY[i];
      w.world.PosZ[i] = -w.world.PosZ[i];
    }
    model->Fill(w.world, false, '.');
    state.ResumeTiming();
    for (int r = 1; r <= corvanta::MaxPondons; ++r)
      for (int c = 1; c < ListingModel::GridColumns; ++c) benchmark::DoNotOptimize(model->CellText(c, r));
  }
}
BENCHMARK(BM_FormatAllValueCells);

void BM_PaintListing(benchmark::State& state) {
  Window& w = TheWindow();
  w.form->FillListing();
  auto* grid = w.form->findChild<ListingView*>(QStringLiteral("VelonsTable"));
  QAbstractItemDelegate* fitting = grid->itemDelegate();
  QStyledItemDelegate plain;
  if (state.range(0) != 0) grid->setItemDelegate(&plain);
  const bool valuesNew = state.range(1) != 0;
  for (auto _ : state) {
    if (valuesNew) {
      // The positions moved, as between two presentations of a run: their
      // texts are made and fitted anew.
      for (int i = 1; i <= corvanta::MaxPondons; ++i) {
        w.world.PosX[i] = -w.world.PosX[i];
        w.world.PosY[i] = -w.world.PosY[i];
        w.world.PosZ[i] = -w.world.PosZ[i];
      }
      w.form->FillListing();
    }
    grid->viewport()->repaint();
  }
  grid->setItemDelegate(fitting);
}
BENCHMARK(BM_PaintListing)->ArgNames({"plain_cells", "values_new"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksInQtApplication(argc, argv); }
