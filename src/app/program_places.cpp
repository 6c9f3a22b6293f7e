/*
 * Looks for the examples folder in three places in turn, lists its files, and uses it as one of
 * the candidates for a file dialog's starting folder. Nothing is cached, so each call looks at the
 * disk again.
 */
#include "app/program_places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/file_names.h"

namespace {

const QString kExamples = QStringLiteral("corvanta/examples");

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

QString ExamplesFolder() {
  const QString programDir = QCoreApplication::applicationDirPath();
  const QString besideProgram =
      QDir::cleanPath(programDir + QStringLiteral("/" CORVANTA_DATA_FROM_BIN "/") + kExamples);
  if (IsFolder(besideProgram)) return besideProgram;
  const QString data = QStandardPaths::locate(QStandardPaths::GenericDataLocation, kExamples,
                                              QStandardPaths::LocateDirectory);
  if (IsFolder(data)) return QDir::cleanPath(data);
  // The source tree counts only when the program runs from its build folder; a copy placed
  // elsewhere finds no examples this way.
  if (QFileInfo(programDir) == QFileInfo(QStringLiteral(CORVANTA_BUILT_PROGRAM_DIR)) &&
      IsFolder(QStringLiteral(CORVANTA_SOURCE_EXAMPLES)))
    return QStringLiteral(CORVANTA_SOURCE_EXAMPLES);
  return {};
}

QStringList ExampleFiles() {
  const QString folder = ExamplesFolder();
  if (folder.isEmpty()) return {};
  QStringList files;
  const QDir dir(folder);
  // entryList returns bare names, so filePath puts the folder back in front.
  for (const QString& name : dir.entryList({QStringLiteral("*.zel")}, QDir::Files, QDir::Name))
    files << dir.filePath(name);
  return files;
}

FileDialogSetup DialogSetupFor(corvanta::DialogPurpose purpose, const std::string& currentFile,
                               FileDialogSetup setup) {
  const std::string folder = corvanta::DialogStartFolder(
      purpose, currentFile, LocalFileName(ExamplesFolder()), LocalFileName(QDir::homePath()));
  // Only the folder is overwritten; the caller's other settings come back unchanged.
  setup.Folder = ShownFileName(folder);
  return setup;
}
