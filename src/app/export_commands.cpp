#include "app/export_commands.h"

#include <QImage>
#include <QWidget>

#include "app/dialog_service.h"
#include "app/export_target.h"
#include "app/file_names.h"
#include "app/picture_area.h"
#include "app/program_places.h"
#include "app/run_watch.h"
#include "core/atomic_file.h"
#include "core/table_text.h"
#include "picture/png_file.h"

ExportCommands::ExportCommands(QWidget* window, const corvanta::WorldState& world,
                               DialogService& dialogs, const PictureArea& picture,
                               const RunWatch& watch)
    : window_(window), world_(world), dialogs_(dialogs), picture_(picture), watch_(watch) {}

std::optional<std::string> ExportCommands::AskFile(const QString& caption, const QString& filter,
                                                   const QString& suffix) {
  return ChooseExportTarget(window_, world_, dialogs_, {caption, QString(), filter, suffix});
}

void ExportCommands::ExportPicture() {
  const auto file = AskFile(QStringLiteral("Export the picture"), QStringLiteral("PNG pictures (*.png)"),
                            QStringLiteral("png"));
  if (file) corvanta::picture::WritePng(*file, picture_.image(), corvanta::DeviceWait::Never);
}

void ExportCommands::ExportRun() {
  const auto file = AskFile(QStringLiteral("Export the run as CSV"), QStringLiteral("CSV tables (*.csv)"),
                            QStringLiteral("csv"));
  if (file) corvanta::WriteFileSafely(*file, RunSamplesCsv(watch_));
}

std::string RunSamplesCsv(const RunWatch& watch) {
  std::string csv = corvanta::SampleCsvHeader;
  for (const corvanta::RunSample& s : watch.Samples().Samples()) csv += corvanta::CsvRows(s);
  return csv;
}
