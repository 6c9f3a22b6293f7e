#include "app/recent_files.h"

#include <QFileInfo>
#include <exception>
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
    corvanta::AddRecentFile(LocalFileName(settingsPath_), LocalFileName(QFileInfo(file).absoluteFilePath()));
  } catch (const std::exception& e) {
    tell_(QStringLiteral("The recent files were not kept: ") + QString::fromUtf8(e.what()));
  }
}
