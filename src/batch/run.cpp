#include "batch/run.h"

#include <QDir>
#include <QSaveFile>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "batch/picture.h"
#include "batch/progress.h"
#include "core/table_text.h"
#include "core/atomic_file.h"
#include "core/config_file.h"
#include "core/errors.h"
#include "core/time_step.h"
#include "core/world_state.h"

namespace corvanta::batch {

namespace {

void Say(std::FILE* err, const std::string& message) {
  std::fprintf(err, "corvanta-run: %s\n", message.c_str());
}

std::string FrameName(const std::string& folder, std::int64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(number));
  return folder + "/" + name;
}

// One run: the input read, the steps advanced, every output written.
class BatchRun {
 public:
  BatchRun(const RunOptions& options, std::FILE* out, std::FILE* err, bool showProgress)
      : o_(options), out_(out), err_(err), showProgress_(showProgress) {}

  int Run();

 private:
  bool ReadInput();
  // The outputs that grow during the run are opened first, so that a run
  // does not go for nothing.
  bool OpenGrowingOutputs();
  // The outputs of the state after `step`; false when one cannot be written.
  bool Record(std::int64_t step);
  // The steps; ExitDone, or ExitArithmeticError with the state before the
  // failed step, or ExitWriteFailed.
  int Advance();
  // The outputs of the final state; code stays unless one of them fails.
  int WriteFinalOutputs(int code);
  // The picture of the run: the final pondons over their trails.
  QImage RunPicture();
  // Runs one write; false, with its message said, when it fails.
  bool Attempt(const std::function<void()>& write);

  const RunOptions& o_;
  std::FILE* out_;
  std::FILE* err_;
  bool showProgress_;
  WorldState w_;
  WorldState start_;       // w_ as read, before step 1
  std::int64_t done_ = 0;  // steps completed
  std::unique_ptr<QSaveFile> csv_;
  std::unique_ptr<Trails> trails_;
  QImage black_;
  std::int64_t frame_ = 0;
};

bool BatchRun::ReadInput() {
  w_.PondonCount = MaxPondons;
  try {
    ReadConfigFileOrThrow(w_, o_.Input);
  } catch (const IoError& e) {
    Say(err_, e.what());
    return false;
  }
  RestoreConfig(w_);
  if (o_.TimeStep) w_.TimeStep = *o_.TimeStep;
  start_ = w_;
  return true;
}

bool BatchRun::OpenGrowingOutputs() {
  if (o_.Csv) {
    csv_ = std::make_unique<QSaveFile>(QString::fromStdString(*o_.Csv));
    csv_->setDirectWriteFallback(true);  // a pipe or a device is written directly
    if (!csv_->open(QIODevice::WriteOnly)) {
      Say(err_, "Cannot write " + *o_.Csv + ": " + csv_->errorString().toStdString());
      return false;
    }
    csv_->write(CsvHeader);
  }
  if (o_.Frames && !QDir().mkpath(QString::fromStdString(*o_.Frames))) {
    Say(err_, "Cannot create the folder " + *o_.Frames);
    return false;
  }
  if (o_.Png || o_.Frames) SetPictureView(w_, o_.Width, o_.Height);
  if (o_.Png) trails_ = std::make_unique<Trails>(o_.Width, o_.Height);
  black_ = QImage(o_.Width, o_.Height, QImage::Format_RGB32);
  black_.fill(BackgroundColour);
  return true;
}

bool BatchRun::Attempt(const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const std::exception& e) {
    Say(err_, e.what());
    return false;
  }
}

void WritePng(const std::string& path, const QImage& image) {
  const QByteArray png = EncodePng(image);
  WriteFileSafely(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

bool BatchRun::Record(std::int64_t step) {
  if (trails_) trails_->Add(w_);
  if (step % o_.Every != 0) return true;
  if (csv_) csv_->write(CsvRows(w_, step, o_.Digits).c_str());
  if (o_.Frames) {
    if (!Attempt([&] { WritePng(FrameName(*o_.Frames, frame_), DrawPondons(w_, black_, o_.Numbers)); }))
      return false;
    ++frame_;
  }
  return true;
}

int BatchRun::Advance() {
  ProgressBar bar(err_, o_.Steps, showProgress_);
  if (!Record(0)) return ExitWriteFailed;
  for (std::int64_t step = 1; step <= o_.Steps; ++step) {
    try {
      AdvanceStep(w_, o_.Law);
    } catch (const ArithmeticError& e) {
      bar.Finish(step - 1);
      Say(err_, "step " + std::to_string(step) + ": " + e.Text());
      return ExitArithmeticError;
    }
    done_ = step;
    if (!Record(step)) {
      bar.Finish(step);
      return ExitWriteFailed;
    }
    bar.Update(step);
  }
  bar.Finish(o_.Steps);
  return ExitDone;
}

int BatchRun::WriteFinalOutputs(int code) {
  if (csv_ && !csv_->commit()) {
    Say(err_, "Cannot write " + *o_.Csv + ": " + csv_->errorString().toStdString());
    code = ExitWriteFailed;
  }
  if (o_.Png && !Attempt([&] { WritePng(*o_.Png, RunPicture()); })) code = ExitWriteFailed;
  if (o_.Output && !Attempt([&] { WriteConfigFile(w_, *o_.Output); })) code = ExitWriteFailed;
  if (o_.Listing) std::fputs(ListingText(w_).c_str(), out_);
  return code;
}

QImage BatchRun::RunPicture() {
  if (!HoldsExtent(w_, trails_->Extent(), o_.Width, o_.Height)) {
    // The trails ran out of the window's view: they are drawn again in a
    // view that holds them, from the same run once more (it gives the same
    // numbers to the bit).
    FitPictureView(w_, trails_->Extent(), o_.Width, o_.Height);
    WorldState again = start_;
    SetPictureView(again, o_.Width, o_.Height);
    again.Scale = w_.Scale;
    again.ShiftX = w_.ShiftX;
    again.ShiftY = w_.ShiftY;
    trails_ = std::make_unique<Trails>(o_.Width, o_.Height);
    trails_->Add(again);
    ProgressBar bar(err_, done_, showProgress_);
    for (std::int64_t step = 1; step <= done_; ++step) {
      AdvanceStep(again, o_.Law);
      trails_->Add(again);
      bar.Update(step);
    }
    bar.Finish(done_);
  }
  return DrawPondons(w_, trails_->Image(), o_.Numbers);
}

int BatchRun::Run() {
  if (!ReadInput()) return ExitBadUsageOrInput;
  if (!OpenGrowingOutputs()) return ExitWriteFailed;
  const int code = Advance();
  if (code == ExitWriteFailed) return code;
  return WriteFinalOutputs(code);
}

}  // namespace

int RunBatch(const RunOptions& options, std::FILE* out, std::FILE* err, bool showProgress) {
  return BatchRun(options, out, err, showProgress).Run();
}

}  // namespace corvanta::batch
