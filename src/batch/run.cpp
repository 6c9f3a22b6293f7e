#include "batch/run.h"

#include <QDir>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "batch/picture.h"
#include "batch/progress.h"
#include "batch/table_text.h"
#include "core/atomic_file.h"
#include "core/config_file.h"
#include "core/errors.h"
#include "core/file_error.h"
#include "core/time_step.h"
#include "core/world_state.h"

namespace corvanta::batch {

namespace {

void Say(std::FILE* err, const std::string& message) {
  std::fprintf(err, "corvanta-run: %s\n", message.c_str());
}

// Why a configuration file that ReadConfigFile refused cannot be opened.
std::string OpenFailure(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return IoFailureText(errno);
  ::close(fd);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "Is a folder";
  return "Cannot be opened";
}

std::string FrameName(const std::string& folder, std::int64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(number));
  return folder + "/" + name;
}

}  // namespace

int RunBatch(const RunOptions& o, std::FILE* out, std::FILE* err, bool showProgress) {
  WorldState w;
  w.PondonCount = MaxPondons;
  try {
    if (!ReadConfigFile(w, o.Input)) {
      Say(err, OpenFailure(o.Input) + ": " + o.Input);
      return ExitBadUsageOrInput;
    }
  } catch (const IoError& e) {
    Say(err, e.what());
    return ExitBadUsageOrInput;
  }
  RestoreConfig(w);
  if (o.TimeStep) w.TimeStep = *o.TimeStep;

  // Outputs that grow during the run are opened first, so that a run does
  // not go for nothing.
  std::unique_ptr<QSaveFile> csv;
  if (o.Csv) {
    csv = std::make_unique<QSaveFile>(QString::fromStdString(*o.Csv));
    csv->setDirectWriteFallback(true);  // a pipe or a device is written directly
    if (!csv->open(QIODevice::WriteOnly)) {
      Say(err, "Cannot write " + *o.Csv + ": " + csv->errorString().toStdString());
      return ExitWriteFailed;
    }
    csv->write(CsvHeader);
  }
  if (o.Frames && !QDir().mkpath(QString::fromStdString(*o.Frames))) {
    Say(err, "Cannot create the folder " + *o.Frames);
    return ExitWriteFailed;
  }
  const bool pictures = o.Png || o.Frames;
  if (pictures) SetPictureView(w, o.Width, o.Height);
  std::unique_ptr<Trails> trails;
  if (o.Png) trails = std::make_unique<Trails>(o.Width, o.Height);
  const QImage black = [&] {
    QImage image(o.Width, o.Height, QImage::Format_RGB32);
    image.fill(BackgroundColour);
    return image;
  }();

  std::int64_t frame = 0;
  // The outputs of the state after `step`; false when a frame cannot be written.
  auto record = [&](std::int64_t step) {
    if (trails) trails->Add(w);
    if (step % o.Every != 0) return true;
    if (csv) csv->write(CsvRows(w, step, o.Digits).c_str());
    if (o.Frames) {
      const QByteArray png = EncodePng(DrawPondons(w, black, o.Numbers));
      try {
        WriteFileSafely(FrameName(*o.Frames, frame), std::string_view(png.constData(), png.size()));
      } catch (const IoError& e) {
        Say(err, e.what());
        return false;
      }
      ++frame;
    }
    return true;
  };

  int code = ExitDone;
  ProgressBar bar(err, o.Steps, showProgress);
  if (!record(0)) return ExitWriteFailed;
  for (std::int64_t step = 1; step <= o.Steps; ++step) {
    try {
      AdvanceStep(w, o.Law);
    } catch (const ArithmeticError& e) {
      bar.Finish(step - 1);
      Say(err, "step " + std::to_string(step) + ": " + e.what());
      code = ExitArithmeticError;
      break;
    }
    if (!record(step)) {
      bar.Finish(step);
      return ExitWriteFailed;
    }
    bar.Update(step);
  }
  if (code == ExitDone) bar.Finish(o.Steps);

  if (csv && !csv->commit()) {
    Say(err, "Cannot write " + *o.Csv + ": " + csv->errorString().toStdString());
    code = ExitWriteFailed;
  }
  if (o.Png) {
    const QByteArray png = EncodePng(DrawPondons(w, trails->Image(), o.Numbers));
    try {
      WriteFileSafely(*o.Png, std::string_view(png.constData(), png.size()));
    } catch (const IoError& e) {
      Say(err, e.what());
      code = ExitWriteFailed;
    }
  }
  if (o.Output) {
    try {
      WriteConfigFile(w, *o.Output);
    } catch (const IoError& e) {
      Say(err, e.what());
      code = ExitWriteFailed;
    }
  }
  if (o.Listing) std::fputs(ListingText(w).c_str(), out);
  return code;
}

}  // namespace corvanta::batch
