#include "app/recent_files.h"

#include <QFileInfo>
#include <QSettings>

#include "app/file_names.h"
#include "core/errors.h"

namespace {

const QString kKey = QStringLiteral("RecentFiles");

}  // namespace

RecentFiles::RecentFiles(const QString& startFilePath)
    : settingsPath_(QFileInfo(startFilePath).absolutePath() + QStringLiteral("/corvanta.conf")) {}

QStringList RecentFiles::Files() const {
  const QSettings settings(settingsPath_, QSettings::IniFormat);
  QStringList files = settings.value(kKey).toStringList();
  files.removeAll(QString());
  return files.mid(0, Capacity);
}

void RecentFiles::Add(const QString& file) {
  if (file.isEmpty()) return;
  const QString full = QFileInfo(file).absoluteFilePath();
  QStringList files = Files();
  files.removeAll(full);
  files.prepend(full);
  QSettings settings(settingsPath_, QSettings::IniFormat);
  settings.setValue(kKey, files.mid(0, Capacity));
  settings.sync();
  if (settings.status() != QSettings::NoError)
    throw corvanta::IoError(LocalFileName(settingsPath_), "Access denied");
}
