#include "batch/run.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "batch/frame_names.h"
#include "batch/output_clash.h"
#include "batch/progress.h"
#include "core/table_text.h"
#include "core/choice_names.h"
#include "core/run_metadata.h"
#include "core/atomic_file.h"
#include "core/commentary.h"
#include "core/commentary_formula.h"
#include "core/step_error_text.h"
#include "core/commentary_integrator.h"
#include "core/config_file.h"
#include "core/double_path/double_law.h"
#include "core/double_path/double_step.h"
#include "core/double_path/double_world.h"
#include "core/errors.h"
#include "core/integrators/stepper.h"
#include "core/number_text.h"
#include "core/run_step.h"
#include "core/step_threads.h"
#include "core/world_state.h"
#include "picture/picture.h"
#include "picture/png_file.h"
#include "picture/video_file.h"

namespace corvanta::batch {

namespace {

// What the messages call standard output.
const std::string StandardOutputName = "standard output";

void Say(std::FILE* err, const std::string& message) {
  std::fprintf(err, "corvanta-run: %s\n", message.c_str());
}

// The first frame of an earlier run in the folder, or "" (also when the
// folder is not there yet).
std::string FrameIn(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsFrameName(entry->d_name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// One run: the input read, the steps advanced, every output written.
class BatchRun {
 public:
  BatchRun(const RunOptions& options, std::FILE* out, std::FILE* err, bool showProgress)
      : o_(options),
        out_(out),
        err_(err),
        showProgress_(showProgress),
        threads_(options.Threads > 0 ? options.Threads : StepThreads::DefaultCount(), options.Threads == 0) {}

  // Step `step` of the run on w: the integrator's step and its count, then
  // the reversal of the velocities where it was asked for after this step.
  void StepOnce(WorldState& w, Stepper& stepper, std::int64_t step);

  int Run();

 private:
  bool ReadInput();
  // --formula and --integrator, else the ones the input's commentary names,
  // else E and euler; false, with the message said, when the commentary is
  // there but cannot be read. A commentary line that names no integrator
  // is said and ignored.
  bool ChooseFormulaAndIntegrator();
  // --precision double: refused on a machine without the double path's
  // target, or for a world double cannot hold (said, false); else the run
  // says that it is a double run.
  bool StartDouble();
  // Whether the run goes on to step `step`: within -n, and short of --until.
  bool GoesOnTo(std::int64_t step) const;
  // The steps the progress bar counts on: -n, or those --until takes at dt.
  std::int64_t StepsToShow() const;
  // A frames folder holding an earlier run's frames is refused, so that no
  // old frame stays among the new ones and none is removed.
  bool CheckFramesFolder();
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
  StepThreads threads_;  // made once for every step of the run
  Formula law_ = Formula::E;
  Integrator kind_ = Integrator::Euler;
  WorldState w_;
  WorldState start_;       // w_ as read, before step 1
  std::int64_t done_ = 0;  // steps completed
  std::unique_ptr<GrowingFile> csv_;
  std::unique_ptr<picture::Trails> trails_;
  QImage black_;
  std::int64_t frame_ = 0;
  std::unique_ptr<picture::VideoFile> video_;  // ended and removed unless finished
};

bool BatchRun::ReadInput() {
  w_.PondonCount = MaxPondons;
  try {
    ReadConfigFileOrThrow(w_, o_.Input, FileKinds::Any);
  } catch (const IoError& e) {
    Say(err_, e.what());
    return false;
  }
  RestoreConfig(w_);
  if (o_.TimeStep) w_.TimeStep = *o_.TimeStep;
  if (o_.Until && !o_.StepsGiven && !(w_.TimeStep > 0)) {
    Say(err_, "--until needs a time step above 0 (the time step in force is " + RealToText(w_.TimeStep) +
                  "), or -n to end the run");
    return false;
  }
  start_ = w_;
  return ChooseFormulaAndIntegrator();
}

bool BatchRun::ChooseFormulaAndIntegrator() {
  if (o_.Law) law_ = *o_.Law;
  if (o_.Kind) kind_ = *o_.Kind;
  if (o_.Law && o_.Kind) return true;
  const auto name = CommentaryName(o_.Input);
  if (!name) return true;
  try {
    if (const auto commentary = LoadCommentary(*name)) {
      if (!o_.Law) law_ = CommentaryFormula(commentary->Text).value_or(Formula::E);
      const CommentaryIntegratorLine line = CommentaryIntegrator(commentary->Text);
      if (!o_.Kind) kind_ = line.Kind.value_or(Integrator::Euler);
      if (!o_.Kind && line.BadLine && !line.Kind)
        Say(err_, "the commentary's line \"Integrator: " + line.BadName +
                      "\" names no integrator (euler, leapfrog, yoshida4, adaptive); euler runs");
    }
  } catch (const IoError& e) {
    if (!o_.Law) {
      Say(err_, std::string(e.what()) + " (the commentary names the formula; --formula runs without it)");
      return false;
    }
    // The formula is given: the run goes on, under euler unless told another.
    Say(err_, std::string(e.what()) + " (the commentary may name an integrator; euler runs, --integrator chooses)");
  }
  return true;
}

void BatchRun::StepOnce(WorldState& w, Stepper& stepper, std::int64_t step) {
  const Real longest = o_.Until ? *o_.Until - w.SimulatedTime : std::numeric_limits<Real>::infinity();
  CountStep(w, stepper.Step(w, law_, &threads_, {}, longest));
  if (o_.ReverseAfter && *o_.ReverseAfter == step) ReverseVelocities(w);
}

bool BatchRun::StartDouble() {
  try {
    RequireDoubleTarget();
    ToDoubleWorld(w_);
  } catch (const CorvantaError& e) {
    Say(err_, e.what());
    return false;
  }
  Say(err_, std::string("double precision (") + DoubleTargetName() + "), not the program's 80-bit step");
  return true;
}

bool BatchRun::GoesOnTo(std::int64_t step) const {
  if ((o_.StepsGiven || !o_.Until) && step > o_.Steps) return false;
  return !o_.Until || w_.SimulatedTime < *o_.Until;
}

std::int64_t BatchRun::StepsToShow() const {
  if (!o_.Until || o_.StepsGiven) return o_.Steps;
  const Real steps = ceill((*o_.Until - w_.SimulatedTime) / w_.TimeStep);
  return steps > 0 && steps < 1e15L ? static_cast<std::int64_t>(steps) : 1;
}

bool BatchRun::CheckFramesFolder() {
  if (!o_.Frames) return true;
  const std::string frame = FrameIn(*o_.Frames);
  if (frame.empty()) return true;
  Say(err_, "The folder " + *o_.Frames + " already holds frames (" + frame +
                "); write them into an empty folder");
  return false;
}

bool BatchRun::OpenGrowingOutputs() {
  if (o_.Csv && !Attempt([&] {
        csv_ = std::make_unique<GrowingFile>(*o_.Csv, DeviceWait::AsCommandLineTools);
        // What the table is of, in # lines (as the window's Export Run writes them).
        csv_->Append(RunMetadataLines({o_.Input, PrintedFormulaName(law_), IntegratorName(kind_),
                                       PrecisionName(o_.Double ? StepPrecision::Double : StepPrecision::Extended),
                                       RealToText(w_.TimeStep), o_.Every}));
        csv_->Append(TimedCsvHeader);
      }))
    return false;
  if (o_.Frames && !Attempt([&] { CreateFolders(*o_.Frames); })) return false;
  if (o_.Video && !Attempt([&] {
        video_ = std::make_unique<picture::VideoFile>(*o_.Video, o_.Width, o_.Height, o_.FramesPerSecond);
      }))
    return false;
  if (o_.Png || o_.Frames || o_.Video) picture::SetPictureView(w_, o_.Width, o_.Height);
  if (o_.Png) trails_ = std::make_unique<picture::Trails>(o_.Width, o_.Height);
  black_ = QImage(o_.Width, o_.Height, QImage::Format_RGB32);
  black_.fill(picture::BackgroundColour);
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

bool BatchRun::Record(std::int64_t step) {
  if (trails_) trails_->Add(w_);
  if (step % o_.Every != 0) return true;
  if (csv_ && !Attempt([&] { csv_->Append(TimedCsvRows(w_, step, w_.SimulatedTime, o_.Precision)); }))
    return false;
  if (!o_.Frames && !video_) return true;
  const QImage frame = picture::DrawPondons(w_, black_, o_.Numbers);
  if (o_.Frames) {
    if (!Attempt([&] { picture::WritePng(FrameName(*o_.Frames, frame_), frame, DeviceWait::AsCommandLineTools); }))
      return false;
    ++frame_;
  }
  if (video_ && !Attempt([&] { video_->Add(frame); })) return false;
  return true;
}

int BatchRun::Advance() {
  const std::int64_t shown = StepsToShow();
  ProgressBar bar(err_, shown, showProgress_);
  if (!Record(0)) return ExitWriteFailed;
  if (o_.ReverseAfter && *o_.ReverseAfter == 0) ReverseVelocities(w_);
  Stepper stepper(kind_, o_.Tolerance, o_.Double ? StepPrecision::Double : StepPrecision::Extended);
  for (std::int64_t step = 1; GoesOnTo(step); ++step) {
    try {
      StepOnce(w_, stepper, step);
    } catch (const CorvantaError& e) {  // arithmetic, or adaptive found no step size that meets its tolerance
      bar.Finish(step - 1);
      Say(err_, StepErrorText(step, e));
      return ExitArithmeticError;
    }
    done_ = step;
    if (!Record(step)) {
      bar.Finish(step);
      return ExitWriteFailed;
    }
    bar.Update(std::min(step, shown));
  }
  bar.Finish(std::min(done_, shown));
  return ExitDone;
}

int BatchRun::WriteFinalOutputs(int code) {
  if (csv_ && !Attempt([&] { csv_->Commit(); })) code = ExitWriteFailed;
  if (video_ && !Attempt([&] { video_->Finish(); })) code = ExitWriteFailed;
  if (o_.Png && !Attempt([&] { picture::WritePng(*o_.Png, RunPicture(), DeviceWait::AsCommandLineTools); }))
    code = ExitWriteFailed;
  if (o_.Output && !Attempt([&] { WriteConfigFile(w_, *o_.Output, DeviceWait::AsCommandLineTools); }))
    code = ExitWriteFailed;
  if (o_.Listing && !Attempt([&] {
        std::fflush(out_);
        WriteToDescriptor(::fileno(out_), ListingText(w_), StandardOutputName);
      }))
    code = ExitWriteFailed;
  return code;
}

QImage BatchRun::RunPicture() {
  if (!picture::HoldsExtent(w_, trails_->Extent(), o_.Width, o_.Height)) {
    // The trails ran out of the window's view: they are drawn again in a
    // view that holds them, from the same run once more (it gives the same
    // numbers to the bit).
    picture::FitPictureView(w_, trails_->Extent(), o_.Width, o_.Height);
    WorldState again = start_;
    picture::SetPictureView(again, o_.Width, o_.Height);
    again.Scale = w_.Scale;
    again.ShiftX = w_.ShiftX;
    again.ShiftY = w_.ShiftY;
    trails_ = std::make_unique<picture::Trails>(o_.Width, o_.Height);
    trails_->Add(again);
    ProgressBar bar(err_, done_, showProgress_);
    if (o_.ReverseAfter && *o_.ReverseAfter == 0) ReverseVelocities(again);
    Stepper stepper(kind_, o_.Tolerance, o_.Double ? StepPrecision::Double : StepPrecision::Extended);
    for (std::int64_t step = 1; step <= done_; ++step) {
      StepOnce(again, stepper, step);
      trails_->Add(again);
      bar.Update(step);
    }
    bar.Finish(done_);
  }
  return picture::DrawPondons(w_, trails_->Image(), o_.Numbers);
}

int BatchRun::Run() {
  if (const std::string clash = OutputClash(o_); !clash.empty()) {
    Say(err_, clash);
    return ExitBadUsageOrInput;
  }
  if (!ReadInput() || !CheckFramesFolder()) return ExitBadUsageOrInput;
  if (o_.Double && !StartDouble()) return ExitBadUsageOrInput;
  if (!OpenGrowingOutputs()) return ExitWriteFailed;
  const int code = Advance();
  if (code == ExitWriteFailed) return code;
  return WriteFinalOutputs(code);
}

}  // namespace

int RunBatch(const RunOptions& options, std::FILE* out, std::FILE* err, bool showProgress) {
  return BatchRun(options, out, err, showProgress).Run();
}

bool WriteStandardOutput(const std::string& text, std::FILE* err) {
  try {
    WriteToDescriptor(STDOUT_FILENO, text, StandardOutputName);
    return true;
  } catch (const IoError& e) {
    Say(err, e.what());
    return false;
  }
}

}  // namespace corvanta::batch
