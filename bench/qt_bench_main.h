#pragma once
// Runs the registered benchmarks inside a QApplication on Qt's offscreen
// platform (unless another is asked for), for benchmarks of the windows.

#include <benchmark/benchmark.h>

#include <QApplication>

inline int RunBenchmarksInQtApplication(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
