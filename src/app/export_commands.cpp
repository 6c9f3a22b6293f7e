#include "app/export_commands.h"

#include <QImage>
#include <QWidget>

#include "app/dialog_service.h"
#include "app/file_names.h"
#include "app/picture_area.h"
#include "app/program_places.h"
#include "app/run_watch.h"
#include "batch/picture.h"
#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/table_text.h"

ExportCommands::ExportCommands(QWidget* window, const corvanta::WorldState& world,
                               DialogService& dialogs, const PictureArea& picture,
                               const RunWatch& watch)
    : window_(window), world_(world), dialogs_(dialogs), picture_(picture), watch_(watch) {}

void ExportCommands::ExportPicture() {
  const auto chosen = dialogs_.AskSaveFileName(
      window_, DialogSetupFor(corvanta::DialogPurpose::Save, world_.CurrentFile,
                              {QStringLiteral("Export the picture"), QString(),
                               QStringLiteral("PNG pictures (*.png)"), QStringLiteral("png")}));
  if (!chosen) return;
  const QByteArray png = corvanta::batch::EncodePng(picture_.image());
  corvanta::WriteFileSafely(LocalFileName(*chosen),
                            std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

void ExportCommands::ExportRun() {
  const auto chosen = dialogs_.AskSaveFileName(
      window_, DialogSetupFor(corvanta::DialogPurpose::Save, world_.CurrentFile,
                              {QStringLiteral("Export the run as CSV"), QString(),
                               QStringLiteral("CSV tables (*.csv)"), QStringLiteral("csv")}));
  if (!chosen) return;
  corvanta::WriteFileSafely(LocalFileName(*chosen), RunSamplesCsv(watch_));
}

std::string RunSamplesCsv(const RunWatch& watch) {
  std::string header = corvanta::CsvHeader;
  header.insert(header.size() - 1, ",spread,smallest_distance,velocity_squares");
  std::string csv = header;
  corvanta::WorldState w;
  w.PondonCount = corvanta::MaxPondons;
  for (const corvanta::RunSample& s : watch.Samples().Samples()) {
    w.Present = s.Present;
    w.PosX = s.PosX;
    w.PosY = s.PosY;
    w.PosZ = s.PosZ;
    w.VelV = s.VelV;
    w.VelU = s.VelU;
    w.VelW = s.VelW;
    const corvanta::RunQuantities& q = s.Quantities;
    const std::string tail = "," + corvanta::RealToText(q.Spread) + "," +
                             corvanta::RealToText(q.SmallestDistance) + "," +
                             corvanta::RealToText(q.VelocitySquares);
    const std::string rows = corvanta::CsvRows(w, s.Step, 15);
    for (std::size_t begin = 0; begin < rows.size();) {
      const std::size_t end = rows.find('\n', begin);
      csv.append(rows, begin, end - begin);
      csv += tail;
      csv += '\n';
      begin = end + 1;
    }
  }
  return csv;
}
