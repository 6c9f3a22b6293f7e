// The integrators in the window: Run > Integrator steps Go, Step and Run
// Steps with the core's Stepper (the same bits), the status bar names it,
// an opened commentary's "Integrator:" line selects it (a bad one is named
// and ignored), adaptive's tolerance is asked for, the run's record replays
// under the run's integrators, and Reverse Velocities measures the return.

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/run_controller.h"
#include "app/run_plot_view.h"
#include "app/run_watch.h"
#include "app/status_text.h"
#include "app/window_numbers.h"
#include "core/integrators/stepper.h"
#include "core/return_check.h"
#include "core/run_csv.h"
#include "core/run_record.h"
#include "core/run_step.h"
#include "run_fixture.h"
#include "support/same_bits.h"

namespace {

using corvanta::Formula;
using corvanta::Integrator;
using corvanta::WorldState;

class IntegratorRunTest : public RunTest {
 protected:
  // Opens a file of kPair with dt 0.005 (under E, as no commentary names one).
  void OpenPair() {
    const QString file = Path("pair.zel");
    WriteConfig(file, kPair, 0.005L, 0.01L, 0);
    form_->OpenNamedFile(file);
  }

  // Opens the shipped bound pair (its commentary chooses P).
  void OpenBoundPair() {
    form_->OpenNamedFile(QStringLiteral(CORVANTA_EXAMPLES_DIR "/bound-pair.zel"));
    ASSERT_EQ(form_->CurrentFormula(), Formula::P);
  }

  QAction* IntegratorItem(Integrator k) const {
    return Control<QAction>(("Integrator_" + std::string(corvanta::IntegratorName(k))).c_str());
  }

  // The menu's item, as a user picks it.
  void Pick(Integrator k) { IntegratorItem(k)->trigger(); }

  QString Status() const { return Control<StatusText>("StepStatus")->text(); }

  // w after n counted steps of a fresh Stepper of the kind, as the core steps.
  static WorldState CoreSteps(WorldState w, Formula f, Integrator k, corvanta::Real tolerance, int n) {
    corvanta::Stepper s(k, tolerance);
    for (int i = 0; i < n; ++i) corvanta::RunOneStep(w, f, nullptr, s);
    return w;
  }
};

// Go's run and Step (F10) under each integrator are the core's steps, bit for
// bit, with the simulated time the sum of the sizes the steps took; the
// status bar names every integrator but euler.
TEST_F(IntegratorRunTest, TheChosenIntegratorStepsGoAndStepAsTheCoreDoes) {
  struct Case {
    Integrator Kind;
    const char* Shown;  // what the status bar adds after t
  };
  for (const Case c : {Case{Integrator::Euler, ""}, Case{Integrator::Leapfrog, "    leapfrog"},
                       Case{Integrator::Yoshida4, "    yoshida4"}, Case{Integrator::Adaptive, "    adaptive: step "}}) {
    SCOPED_TRACE(corvanta::IntegratorName(c.Kind));
    OpenPair();
    Pick(c.Kind);
    EXPECT_TRUE(IntegratorItem(c.Kind)->isChecked());
    EXPECT_EQ(form_->CurrentIntegrator(), c.Kind);
    const WorldState atGo = *world_;
    Run(StopAt(12));
    ASSERT_EQ(world_->StepCount, 12);
    // Then three steps of Step, going on from Go's.
    for (int i = 0; i < 3; ++i) Control<QAction>("Step1")->trigger();
    const WorldState want = CoreSteps(atGo, Formula::E, c.Kind, corvanta::DefaultTolerance, 15);
    EXPECT_EQ(corvanta::test::FirstDifference(*world_, want), "");
    EXPECT_TRUE(corvanta::test::SameBits(world_->SimulatedTime, want.SimulatedTime));
    EXPECT_EQ(world_->StepCount, 15);
    const QString head = QStringLiteral("Step 15    t = %1").arg(RealText(world_->SimulatedTime));
    if (c.Kind == Integrator::Adaptive) {
      EXPECT_TRUE(Status().startsWith(head + QString::fromLatin1(c.Shown))) << Status().toStdString();
      EXPECT_TRUE(Status().endsWith(QStringLiteral(", 0 rejected"))) << Status().toStdString();
    } else {
      EXPECT_EQ(Status(), head + QString::fromLatin1(c.Shown));
    }
  }
}

// A change of integrator during a run takes effect at the next step, and the
// record's replay gives the run again bit for bit (also under adaptive with
// a tolerance asked for).
TEST_F(IntegratorRunTest, TheRecordReplaysUnderTheRunsIntegrators) {
  OpenPair();
  Pick(Integrator::Leapfrog);
  dialogs_.TextAnswers.push_back(RealText(1e-9L));
  Control<QAction>("Tolerance1")->trigger();
  Run([&] {
    if (world_->StepCount == 4) Pick(Integrator::Yoshida4);
    if (world_->StepCount == 8) Pick(Integrator::Adaptive);
    StopAt(14)();
  });
  ASSERT_EQ(world_->StepCount, 14);
  const corvanta::RunRecord& record = form_->runWatch().Record();
  EXPECT_EQ(record.StartChoice().Kind, Integrator::Leapfrog);
  ASSERT_EQ(record.Changes().size(), 2u);
  EXPECT_EQ(record.Changes()[1].Choice.Kind, Integrator::Adaptive);
  EXPECT_TRUE(corvanta::test::SameBits(record.Changes()[1].Choice.Tolerance, 1e-9L));
  WorldState replayed;
  corvanta::ReplayRun(record, replayed, [](std::int64_t, const WorldState&) { return true; });
  EXPECT_EQ(corvanta::test::FirstDifference(replayed, *world_), "");
  EXPECT_TRUE(corvanta::test::SameBits(replayed.SimulatedTime, world_->SimulatedTime));

}

// Run > Precision > Double steps Go and Step as the core's double path does,
// bit for bit, under any integrator; the status bar names it while it is in
// force, the record replays it and the run's metadata names it; 80 Bits
// brings the program's own steps back.
TEST_F(IntegratorRunTest, DoublePrecisionIsTheCoresDoubleStepAndIsNamedWhileInForce) {
  QAction* inDouble = Control<QAction>("PrecisionDouble");
  QAction* extended = Control<QAction>("PrecisionExtended");
  EXPECT_TRUE(extended->isChecked());
  if (!corvanta::MachineHasDoubleTarget()) {
    EXPECT_FALSE(inDouble->isEnabled());
    GTEST_SKIP() << "this machine has not the double path's vector target";
  }
  OpenPair();
  Pick(Integrator::Leapfrog);
  inDouble->trigger();
  EXPECT_TRUE(inDouble->isChecked() && !extended->isChecked());
  EXPECT_NE(Status().indexOf(QStringLiteral("double precision")), -1) << Status().toStdString();
  const WorldState atGo = *world_;
  Run(StopAt(12));
  ASSERT_EQ(world_->StepCount, 12);
  Control<QAction>("Step1")->trigger();
  corvanta::Stepper s(Integrator::Leapfrog, corvanta::DefaultTolerance, corvanta::StepPrecision::Double);
  WorldState want = atGo;
  for (int i = 0; i < 13; ++i) corvanta::RunOneStep(want, Formula::E, nullptr, s);
  EXPECT_EQ(corvanta::test::FirstDifference(*world_, want), "");
  // Not the 80-bit steps: the choice took effect.
  EXPECT_NE(corvanta::test::FirstDifference(*world_, CoreSteps(atGo, Formula::E, Integrator::Leapfrog,
                                                                corvanta::DefaultTolerance, 13)), "");
  EXPECT_EQ(Status(), QStringLiteral("Step 13    t = %1    double precision    leapfrog").arg(RealText(world_->SimulatedTime)));

  const corvanta::RunRecord& record = form_->runWatch().Record();
  EXPECT_EQ(corvanta::RecordMetadata(record, "", 1).Precision, "double");
  WorldState replayed;
  corvanta::ReplayRun(record, replayed, [](std::int64_t, const WorldState&) { return true; });
  EXPECT_EQ(corvanta::test::FirstDifference(replayed, *world_), "");

  extended->trigger();
  EXPECT_EQ(Status().indexOf(QStringLiteral("double")), -1) << Status().toStdString();
  const WorldState before = *world_;
  Control<QAction>("Step1")->trigger();
  corvanta::Stepper back(Integrator::Leapfrog);
  want = before;
  corvanta::RunOneStep(want, Formula::E, nullptr, back);
  EXPECT_EQ(corvanta::test::FirstDifference(*world_, want), "");
  EXPECT_EQ(corvanta::RecordMetadata(record, "", 1).Precision, "double (changed during the run)");

  // A world double cannot hold: the step is refused in a box naming the
  // slot, and the world stays as it was.
  inDouble->trigger();
  int slot = 1;
  while (world_->Present[slot] == 0) ++slot;
  world_->PosX[slot] = 1e400L;
  const WorldState held = *world_;
  Control<QAction>("Step1")->trigger();
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_NE(dialogs_.Errors[0].indexOf(QStringLiteral("slot %1: PosX = 1").arg(slot)), -1)
      << dialogs_.Errors[0].toStdString();
  EXPECT_EQ(corvanta::test::FirstDifference(*world_, held), "");
}

// A Go that continues a run after a stop begins a new record: adaptive starts
// afresh with it (its first step size dt again), so the replay's steps are
// the run's, where a step size below dt was kept from before the stop.
TEST_F(IntegratorRunTest, AGoAfterAStopReplaysAdaptivesStepsFromTheStop) {
  OpenBoundPair();
  world_->TimeStep = 2;  // more than adaptive takes at its tolerance
  Pick(Integrator::Adaptive);
  Run(StopAt(5));
  const corvanta::Real kept = form_->runController().CurrentStepper().NextStepSize(*world_, Formula::P);
  ASSERT_LT(kept, 2);
  Run(StopAt(9));
  WorldState again;
  corvanta::ReplayRun(form_->runWatch().Record(), again, [](std::int64_t, const WorldState&) { return true; });
  EXPECT_EQ(corvanta::test::FirstDifference(again, *world_), "");
  EXPECT_TRUE(corvanta::test::SameBits(again.SimulatedTime, world_->SimulatedTime));
  EXPECT_TRUE(Status().contains(QStringLiteral("adaptive: step %1, ").arg(QLocale().toString(
      static_cast<double>(form_->runController().CurrentStepper().NextStepSize(*world_, Formula::P)), 'g', 3))))
      << Status().toStdString();
}

// The tolerance item takes a number above 0 and below 1, names it in its
// caption and gives it to adaptive; anything else is an error box and
// changes nothing.
TEST_F(IntegratorRunTest, TheToleranceIsAskedForAndChecked) {
  OpenPair();
  auto* item = Control<QAction>("Tolerance1");
  EXPECT_EQ(item->text(), QStringLiteral("Tolerance (%1) ...").arg(RealText(1e-15L)));
  Pick(Integrator::Adaptive);
  struct Case {
    const char* Typed;
    bool Taken;
  };
  for (const Case c : {Case{"0", false}, Case{"-1e-9", false}, Case{"1", false}, Case{"tight", false},
                       Case{"", false}, Case{" 1e-10 ", true}}) {
    SCOPED_TRACE(c.Typed);
    dialogs_.Errors.clear();
    dialogs_.TextAnswers.push_back(QString::fromLatin1(c.Typed));
    item->trigger();
    EXPECT_EQ(dialogs_.Errors.isEmpty(), c.Taken) << dialogs_.Errors.join('|').toStdString();
    EXPECT_TRUE(corvanta::test::SameBits(form_->runController().CurrentStepper().Tolerance(),
                                         c.Taken ? 1e-10L : 1e-15L));
  }
  EXPECT_EQ(item->text(), QStringLiteral("Tolerance (%1) ...").arg(RealText(1e-10L)));
  dialogs_.TextAnswers.push_back(std::nullopt);  // cancelled: nothing changes
  item->trigger();
  EXPECT_TRUE(corvanta::test::SameBits(form_->Tolerance(), 1e-10L));
  // Kept while another integrator runs, and adaptive's again when chosen.
  Pick(Integrator::Euler);
  Pick(Integrator::Adaptive);
  EXPECT_TRUE(corvanta::test::SameBits(form_->runController().CurrentStepper().Tolerance(), 1e-10L));
}

// An opened configuration's commentary line selects the integrator; a line
// that names none, or no line, leaves the one chosen; a bad line is named on
// the status bar.
TEST_F(IntegratorRunTest, AnOpenedCommentarysIntegratorLineSelectsIt) {
  struct Case {
    const char* Commentary;  // nullptr: no commentary file
    Integrator Expected;
    const char* Note;        // on the status bar, "" for none
  };
  const Case cases[] = {
      {"A pair\nIntegrator: leapfrog\n", Integrator::Leapfrog, ""},
      {"Integrator: YOSHIDA4  \r\nIntegrator: euler\r\n", Integrator::Yoshida4, ""},
      {"Formula: P\nIntegrator: rk4\n", Integrator::Adaptive,
       "The commentary's line \"Integrator: rk4\" names no integrator (euler, leapfrog, yoshida4, adaptive): "
       "ignored"},
      {"Integrator:leapfrog\n", Integrator::Adaptive, ""},  // not the line: no note either
      {"A note\n", Integrator::Adaptive, ""},
      {nullptr, Integrator::Adaptive, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Commentary ? c.Commentary : "no commentary");
    Pick(Integrator::Adaptive);
    form_->statusBar()->clearMessage();
    const QString file = Path("named.zel");
    WriteConfig(file, kPair, 0.005L, 0.01L, 0);
    QFile::remove(Path("named.txt"));
    if (c.Commentary) WriteBytes(Path("named.txt"), c.Commentary);
    form_->OpenNamedFile(file);
    EXPECT_EQ(form_->CurrentIntegrator(), c.Expected);
    EXPECT_TRUE(IntegratorItem(c.Expected)->isChecked());
    EXPECT_EQ(form_->statusBar()->currentMessage(), QString::fromLatin1(c.Note));
  }
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join('|').toStdString();
  // The next run steps under the integrator the commentary named.
  WriteBytes(Path("named.txt"), "Integrator: leapfrog\n");
  form_->OpenNamedFile(Path("named.zel"));
  const WorldState atGo = *world_;
  Run(StopAt(6));
  EXPECT_EQ(corvanta::test::FirstDifference(*world_, CoreSteps(atGo, form_->CurrentFormula(), Integrator::Leapfrog,
                                                                corvanta::DefaultTolerance, 6)),
            "");
}

// Forward N steps, Reverse Velocities, N steps again: the status bar shows
// how far the pondons are from where the run started. Leapfrog comes back to
// the rounding, euler does not.
TEST_F(IntegratorRunTest, ReverseVelocitiesAndTheReturnsDistanceOnTheStatusBar) {
  struct Case {
    Integrator Kind;
    bool Returns;
  };
  for (const Case c : {Case{Integrator::Leapfrog, true}, Case{Integrator::Euler, false}}) {
    SCOPED_TRACE(corvanta::IntegratorName(c.Kind));
    OpenBoundPair();
    Pick(c.Kind);
    const WorldState start = *world_;
    Run(StopAt(300));
    ASSERT_EQ(world_->StepCount, 300);
    const WorldState before = *world_;
    Control<QAction>("ReverseVelocities1")->trigger();
    for (int i = 1; i <= corvanta::MaxPondons; ++i) {
      if (world_->Present[i] == 0) continue;
      EXPECT_TRUE(corvanta::test::SameBits(world_->VelV[i], -before.VelV[i]));
      EXPECT_TRUE(corvanta::test::SameBits(world_->NewW[i], -before.VelW[i]));
    }
    EXPECT_FALSE(Status().contains(QStringLiteral("back after")));
    Run(StopAt(599));
    EXPECT_FALSE(Status().contains(QStringLiteral("back after"))) << "one step early";
    Control<QAction>("Step1")->trigger();
    const corvanta::ReturnDistance d = corvanta::DistanceFrom(start, *world_);
    EXPECT_TRUE(Status().endsWith(QStringLiteral("    back after 300 steps: |\u0394x| %1 (%2 of |x\u2080|)")
                                      .arg(QLocale().toString(static_cast<double>(d.Largest), 'g', 3),
                                           QLocale().toString(static_cast<double>(d.Relative), 'g', 3))))
        << Status().toStdString();
    if (c.Returns)
      EXPECT_LT(d.Relative, 1e-15L) << static_cast<double>(d.Relative);
    else
      EXPECT_GT(d.Relative, 1e-6L) << static_cast<double>(d.Relative);
    // Back to Start counts the world back before the return: the note goes.
    form_->BackToStartClick();
    EXPECT_FALSE(Status().contains(QStringLiteral("back after"))) << Status().toStdString();
  }
  // After a fresh start there is no run to come back to: a reversal then
  // measures nothing, however many steps follow.
  OpenBoundPair();
  Run(StopAt(20));
  OpenPair();
  Control<QAction>("ReverseVelocities1")->trigger();
  for (int i = 0; i < 3; ++i) Control<QAction>("Step1")->trigger();
  EXPECT_FALSE(Status().contains(QStringLiteral("back after"))) << Status().toStdString();
}

// The Plot page's drift curves in the window: the bound pair (equal A and B,
// slots 6 and 7) conserves all three, so no note; under adaptive the plot
// is against t; with a live slot 3 the sums of v and r x v are not conserved,
// and the legend says so beside those curves alone.
TEST_F(IntegratorRunTest, ThePlotPageDrawsTheDriftAndSaysWhereTheWorldDoesNotConserveIt) {
  const std::string note = "not conserved by this world";
  OpenBoundPair();
  Pick(Integrator::Leapfrog);
  RunPlotView* plot = form_->plotView();
  EXPECT_EQ(plot->Choice().Horizontal, corvanta::PlotHorizontal::Step);
  for (int k : {corvanta::PlotEnergyError, corvanta::PlotMomentumChange, corvanta::PlotAngularMomentumChange})
    plot->ShowCurve(k, true);
  Run(StopAt(400));
  const auto legend = [&](int curve) {
    const corvanta::PlotLayout layout = plot->LayOut(QSize(900, 300));
    for (const corvanta::PlotLegendItem& item : layout.Legend())
      if (item.Curve == curve) return item.Text;
    return std::string("(none)");
  };
  for (int k : {corvanta::PlotEnergyError, corvanta::PlotMomentumChange, corvanta::PlotAngularMomentumChange}) {
    EXPECT_FALSE(plot->CurvePoints(k).isEmpty()) << k;
    EXPECT_EQ(legend(k).find(note), std::string::npos) << legend(k);
  }
  // leapfrog's energy error swings over decades from 0 at Go: a log scale.
  const auto curves = plot->LayOut(QSize(900, 300)).Curves();
  const auto energy = std::find_if(curves.begin(), curves.end(),
                                   [](const corvanta::PlotCurveLayout& c) { return c.Curve == corvanta::PlotEnergyError; });
  ASSERT_NE(energy, curves.end());
  EXPECT_TRUE(energy->Log);

  Pick(Integrator::Adaptive);
  EXPECT_EQ(plot->Choice().Horizontal, corvanta::PlotHorizontal::Time);

  const QString file = Path("rail.zel");
  WriteConfig(file, {{3, 0, 0, 0, 0.2L}, {9, 2.2L, 0.5L, 0.4L, 0, -0.3L, 0}}, 0.01L, 0.01L, 0);
  form_->OpenNamedFile(file);
  Run(StopAt(50));
  EXPECT_EQ(legend(corvanta::PlotEnergyError).find(note), std::string::npos) << legend(corvanta::PlotEnergyError);
  EXPECT_NE(legend(corvanta::PlotMomentumChange).find(note), std::string::npos) << legend(corvanta::PlotMomentumChange);
  EXPECT_NE(legend(corvanta::PlotAngularMomentumChange).find(note), std::string::npos);
}

}  // namespace
