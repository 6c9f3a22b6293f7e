/*
 * Reads and writes the recent files and the run speed through the core's settings functions,
 * converting names between Qt's strings and the core's at each call. The object holds only the
 * settings path and the callback for failures.
 */
#include "app/recent_files.h"

#include <QFileInfo>
#include <exception>
#include <string>
#include <utility>

#include "app/file_names.h"

RecentFiles::RecentFiles(const QString& startFilePath, std::function<void(const QString&)> tell)
    : settingsPath_(QFileInfo(startFilePath).absolutePath() + QStringLiteral("/corvanta.conf")),
      tell_(std::move(tell)) {}

QStringList RecentFiles::Files() const {
  QStringList files;
  for (const std::string& f : corvanta::ReadRecentFiles(LocalFileName(settingsPath_)))
    files << ShownFileName(f);
  return files;
}

void RecentFiles::Add(const QString& file) {
  if (file.isEmpty()) return;
  try {
    // Stored as an absolute path, so the entry still holds when the program starts in another
    // working folder.
    corvanta::AddRecentFile(LocalFileName(settingsPath_), LocalFileName(QFileInfo(file).absoluteFilePath()));
  } catch (const std::exception& e) {
    tell_(QStringLiteral("The recent files were not kept: ") + QString::fromUtf8(e.what()));
  }
}

namespace {

// The settings file's key of Run > Speed.
const std::string kSpeedKey = "speed";

}  // namespace

int RecentFiles::RunSpeed() const {
  const auto values = corvanta::ReadSettingsFile(LocalFileName(settingsPath_)).Values(kSpeedKey);
  if (values.empty()) return 0;
  bool ok = false;
  // The last value wins when the key occurs more than once. "250" gives 250, while "fast", "-5"
  // and "2000000" all give 0.
  const int speed = QString::fromStdString(values.back()).toInt(&ok);
  return ok && speed >= 0 && speed <= 1'000'000 ? speed : 0;
}

void RecentFiles::SetRunSpeed(int stepsPerSecond) {
  try {
    corvanta::WriteSetting(LocalFileName(settingsPath_), kSpeedKey, std::to_string(stepsPerSecond));
  } catch (const std::exception& e) {
    tell_(QStringLiteral("The speed was not kept: ") + QString::fromUtf8(e.what()));
  }
}
