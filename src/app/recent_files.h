#pragma once
// File > Recent Files: the configurations opened or saved last, newest
// first, at most Capacity of them, kept in a settings file beside the start
// file so that every start of the program on the same start file shares them.

#include <QString>
#include <QStringList>

class RecentFiles {
 public:
  static constexpr int Capacity = 8;

  // The list lives in corvanta.conf in the start file's folder.
  explicit RecentFiles(const QString& startFilePath);

  const QString& SettingsPath() const { return settingsPath_; }
  // The names as they were added, newest first; read anew each time.
  QStringList Files() const;
  // Puts the file's full name first, drops an older entry of the same name
  // and the oldest beyond Capacity. An empty name changes nothing. Throws
  // IoError when the settings file cannot be written.
  void Add(const QString& file);

 private:
  QString settingsPath_;
};
