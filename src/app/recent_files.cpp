/*
 * Keeps the recent files and the run speed in one settings file, reading it again at each query.
 * When a write finds the file unreadable, the value goes into a member instead, and the queries
 * turn to that member for as long as their own read fails. Write failures end as a message through
 * tell_, so callers need no handler for them.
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

void RecentFiles::TellKeptInMemory(const std::string& why) {
  tell_(QStringLiteral("%1 could not be read (%2): left as it is; recent files and speed kept until you quit")
            .arg(QFileInfo(settingsPath_).fileName(), QString::fromUtf8(why)));
}

QStringList RecentFiles::Files() const {
  const corvanta::SettingsRead read = corvanta::ReadSettings(LocalFileName(settingsPath_));
  // keptFiles_ holds just the names added while the file was unreadable, so the list may be empty
  // here although the file has entries.
  const std::vector<std::string> files =
      read.Unreadable.empty() ? corvanta::RecentFilesOf(read.Values) : keptFiles_;
  QStringList shown;
  for (const std::string& f : files) shown << ShownFileName(f);
  return shown;
}

void RecentFiles::Add(const QString& file) {
  if (file.isEmpty()) return;
  // The absolute path makes one file reached by different relative names a single entry.
  const std::string name = LocalFileName(QFileInfo(file).absoluteFilePath());
  try {
    corvanta::AddRecentFile(LocalFileName(settingsPath_), name);
  } catch (const corvanta::UnreadableSettingsError& e) {
    keptFiles_ = corvanta::WithRecent(keptFiles_, name);
    TellKeptInMemory(e.Failure());
  } catch (const std::exception& e) {
    tell_(QStringLiteral("The recent files were not kept: ") + QString::fromUtf8(e.what()));
  }
}

namespace {

// The settings file's key of Run > Speed.
const std::string kSpeedKey = "speed";

}  // namespace

int RecentFiles::RunSpeed() const {
  const corvanta::SettingsRead read = corvanta::ReadSettings(LocalFileName(settingsPath_));
  // With no speed set during the failure this gives 0, the Fastest.
  if (!read.Unreadable.empty()) return keptSpeed_.value_or(0);
  const auto values = read.Values.Values(kSpeedKey);
  if (values.empty()) return 0;
  bool ok = false;
  const int speed = QString::fromStdString(values.back()).toInt(&ok);
  // The last of several speed lines counts. "250" gives 250, while "abc", "-5" and "1000001" all
  // fall back to 0.
  return ok && speed >= 0 && speed <= 1'000'000 ? speed : 0;
}

void RecentFiles::SetRunSpeed(int stepsPerSecond) {
  try {
    corvanta::WriteSetting(LocalFileName(settingsPath_), kSpeedKey, std::to_string(stepsPerSecond));
  } catch (const corvanta::UnreadableSettingsError& e) {
    // Other failures, caught below, are told without keeping the speed in memory.
    keptSpeed_ = stepsPerSecond;
    TellKeptInMemory(e.Failure());
  } catch (const std::exception& e) {
    tell_(QStringLiteral("The speed was not kept: ") + QString::fromUtf8(e.what()));
  }
}
