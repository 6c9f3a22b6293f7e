#pragma once
// The window fixture with files: configurations and commentaries written in
// the test's folder, the start file read back, and a restart of the program
// (a fresh world and window on the same start file), as a second start is.

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

#include "app/file_names.h"
#include "app/listing_model.h"
#include "core/config_file.h"
#include "core/real.h"
#include "core/world_state.h"
#include "window_fixture.h"

class RestartTest : public WindowTest {
 protected:
  QString Path(const char* name) const { return TmpPath(name); }
  QString StartPath() const { return Path("Start.048"); }

  static void WriteBytes(const QString& path, const QByteArray& bytes) {
    corvanta::test::WriteBytes(LocalFileName(path), bytes.toStdString());
  }
  static QByteArray ReadBytes(const QString& path) {
    return QByteArray::fromStdString(corvanta::test::ReadBytes(LocalFileName(path)));
  }
  QByteArray StartFile() const { return ReadBytes(StartPath()); }

  // A configuration file holding the pondons (and the given globals).
  static void WriteConfig(const QString& path, const std::vector<TestPondon>& pondons,
                          corvanta::Real timeStep, corvanta::Real annDistance, corvanta::FlagByte annOn) {
    corvanta::WorldState w = corvanta::test::MakeWorld(pondons, timeStep, annDistance);
    w.AnnOn = annOn;
    corvanta::WriteConfigFile(w, LocalFileName(path));
  }

  // The program ends and starts again on the same start file.
  void Restart() {
    form_.reset();
    world_ = std::make_unique<corvanta::WorldState>();
    form_ = std::make_unique<TMainForm>(*world_, dialogs_, StartPath());
    form_->setHelpViewer(&help_);
  }

  QString Cell(int column, int row) const { return form_->listingModel()->CellText(column, row); }
};

// Two pondons far apart, moving: what most file tests load.
inline const std::vector<TestPondon> kPair = {
    {3, 0.5L, -0.25L, 0.125L, 1.5L, -2.0L, 0.75L, 0.2L, 0.9L},
    {8, -0.5L, 0.25L, -0.125L, 0.0L, 0.5L, -1.0L, -0.3L, 1.1L},
};
