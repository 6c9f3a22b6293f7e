#pragma once
// File > Recent Files: the configurations opened or saved last, newest
// first, at most Capacity of them, kept in the settings file corvanta.conf
// beside the start file so that every start of the program on the same
// start file shares them. The list's rules (the file's format, the bounded
// read, the merge under a lock) are the core's, core/recent_list.h.
//
// The list is a convenience: a list that cannot be written is told to
// `tell` (a line on the status bar) and never fails the command that added
// to it. A settings file that is there but cannot be read (too large, not a
// regular file, refused) is never written over: the recent files and the
// speed this program sets are then kept in memory until it ends, and the
// status bar says why.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/recent_list.h"

class RecentFiles {
 public:
  static constexpr int Capacity = static_cast<int>(corvanta::RecentCapacity);

  // The list lives in corvanta.conf in the start file's folder.
  explicit RecentFiles(const QString& startFilePath,
                       std::function<void(const QString&)> tell = [](const QString&) {});

  const QString& SettingsPath() const { return settingsPath_; }
  // The names as they were added, newest first; read anew each time (from
  // memory while the file cannot be read).
  QStringList Files() const;
  // Puts the file's full name first, drops an older entry of the same name
  // and the oldest beyond Capacity. An empty name changes nothing. A failure
  // to write the list is told, never thrown.
  void Add(const QString& file);

  // Run > Speed as last chosen, in steps per second (0: Fastest, also when
  // nothing or nothing sane is stored), the line "speed=" of the same file.
  // A failure to write it is told, never thrown.
  int RunSpeed() const;
  void SetRunSpeed(int stepsPerSecond);

 private:
  // Says, at each change kept in memory instead, why the file was not used.
  void TellKeptInMemory(const std::string& why);

  QString settingsPath_;
  std::function<void(const QString&)> tell_;
  // The list and the speed as this program last set them, for the time the
  // file cannot be read.
  std::vector<std::string> keptFiles_;
  std::optional<int> keptSpeed_;
};
