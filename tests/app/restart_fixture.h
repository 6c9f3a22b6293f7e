#pragma once
// The window fixture with files: configurations and commentaries written in
// the test's folder, the start file read back, and a restart of the program
// (a fresh world and window on the same start file), as a second start is.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <string>

#include "app/listing_model.h"
#include "core/config_file.h"
#include "core/real.h"
#include "core/world_state.h"
#include "window_fixture.h"

class RestartTest : public WindowTest {
 protected:
  QString Path(const char* name) const { return tmp_->filePath(QString::fromLatin1(name)); }
  QString StartPath() const { return Path("Start.048"); }
  static std::string Local(const QString& s) { return s.toLocal8Bit().toStdString(); }

  static void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
  }
  static QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
  }
  QByteArray StartFile() const { return ReadBytes(StartPath()); }

  // A configuration file holding the pondons (and the given globals).
  static void WriteConfig(const QString& path, const std::vector<TestPondon>& pondons,
                          corvanta::Real timeStep, corvanta::Real annDistance, corvanta::Flag annOn) {
    corvanta::WorldState w;
    w.PondonCount = corvanta::MaxPondons;
    w.TimeStep = timeStep;
    w.AnnDistance = annDistance;
    w.AnnOn = annOn;
    for (const TestPondon& p : pondons) {
      w.Present[p.Slot] = 1;
      w.PosX[p.Slot] = p.X;
      w.PosY[p.Slot] = p.Y;
      w.PosZ[p.Slot] = p.Z;
      w.VelV[p.Slot] = p.V;
      w.VelU[p.Slot] = p.U;
      w.VelW[p.Slot] = p.W;
      w.ParamA[p.Slot] = p.A;
      w.ParamB[p.Slot] = p.B;
    }
    corvanta::WriteConfigFile(w, Local(path));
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
