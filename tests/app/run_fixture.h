#pragma once
// The window fixture with runs: a run started by Go (or another start) with
// a hook called between its steps, and a hook that stops it at a count.

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "restart_fixture.h"

class RunTest : public RestartTest {
 protected:
  QPushButton* Go() const { return Control<QPushButton>("Go"); }

  // Starts a run with start() and calls onStep between the steps (from the
  // run's event processing) until the run ends.
  void Run(const std::function<void()>& onStep,
           const std::function<void()>& start = {}) {
    QTimer hook;
    hook.setInterval(0);
    const auto first = static_cast<std::uint32_t>(world_->StepCount);
    QObject::connect(&hook, &QTimer::timeout, [&] {
      if (world_->StopRequested) return;
      // Steps of this run, counted as the run's 32-bit counter wraps.
      if (static_cast<std::uint32_t>(world_->StepCount) - first > 30000) {  // a run that would not stop
        ADD_FAILURE() << "the run did not stop";
        world_->StopRequested = true;
        return;
      }
      onStep();
    });
    hook.start();
    if (start) start();
    else QTest::mouseClick(Go(), Qt::LeftButton);  // returns when the run has ended
  }

  // Presses Go (stop) once the step count reaches count.
  std::function<void()> StopAt(std::int32_t count) {
    return [this, count] {
      if (world_->StepCount >= count) QTest::mouseClick(Go(), Qt::LeftButton);
    };
  }

};
