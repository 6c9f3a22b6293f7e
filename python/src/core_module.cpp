// corvanta._core: the world, its steps and its files from the core, for the
// Python package corvanta (python/corvanta), which gives them their API.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/choice_names.h"
#include "core/commentary.h"
#include "core/commentary_formula.h"
#include "core/commentary_integrator.h"
#include "core/config_file.h"
#include "core/double_path/double_law.h"
#include "core/double_path/double_step.h"
#include "core/double_path/double_world.h"
#include "core/errors.h"
#include "core/figures.h"
#include "core/integrators/integrator.h"
#include "core/integrators/stepper.h"
#include "core/number_text.h"
#include "core/plot_quantities.h"
#include "core/run_quantities.h"
#include "core/step_error_text.h"
#include "core/run_step.h"
#include "core/same_file.h"
#include "core/world_state.h"
#include "step_threads_lease.h"

namespace py = pybind11;

namespace corvanta::python {

namespace {

using RealArray = py::array_t<long double, py::array::c_style | py::array::forcecast>;

// The values the window's world has after start-up.
constexpr Real StartTimeStep = 0.0001L;
constexpr Real StartAnnDistance = 0.01L;

// The formula of a name, in any case; else a ValueError naming the name
// (escaped: a NUL would end the message) as every program names it.
Formula ParseFormula(const std::string& name) {
  try {
    return FormulaOrThrow(name);
  } catch (const std::invalid_argument& e) {
    throw py::value_error(e.what());
  }
}

// How a step call ended with an arithmetic error: the step (counted from 1
// in the call), the runner's text, the pair (0, 0 when none).
struct StepFailure {
  std::int64_t Step;
  std::string Text;
  int First, Second;
};

py::object FailureTuple(const std::optional<StepFailure>& failure) {
  if (!failure) return py::none();
  return py::make_tuple(failure->Step, failure->Text, failure->First, failure->Second);
}

// The world's per-slot arrays as the package shows them, index 0 slot 1:
// one column (a, b, live) or three (pos: x, y, z; vel: v, u, w) of the
// world's slot arrays. Every getter, setter and docstring comes from here.
struct WorldArray {
  const char* Name;
  py::ssize_t Columns;                     // 1: shape (48,); 3: shape (48, 3)
  SlotArray<Real> WorldState::* Reals[3];  // the numbers' columns, or none
  SlotArray<FlagByte> WorldState::* Flags;     // the flags' column, or none
  const char* Doc;
};

const WorldArray WorldArrays[] = {
    {"a", 1, {&WorldState::ParamA}, nullptr,
     "Parameter A of every slot, shape (48,), np.longdouble; index 0 is slot 1."},
    {"b", 1, {&WorldState::ParamB}, nullptr,
     "Parameter B of every slot, shape (48,), np.longdouble; index 0 is slot 1."},
    {"pos", 3, {&WorldState::PosX, &WorldState::PosY, &WorldState::PosZ}, nullptr,
     "Positions x, y, z of every slot, shape (48, 3), np.longdouble; row 0 is slot 1.\n\n"
     "As in the editor, the y and z of slots 1 to 5 (rows 0 to 4) are kept as\n"
     "assigned: they act on the other pondons along all three axes, but a step\n"
     "moves those slots along x only and never changes their y and z."},
    {"vel", 3, {&WorldState::VelV, &WorldState::VelU, &WorldState::VelW}, nullptr,
     "Velocities v, u, w (along x, y, z) of every slot, shape (48, 3),\n"
     "np.longdouble; row 0 is slot 1.\n\n"
     "As in the editor, u and w of slots 1 to 5 (rows 0 to 4) are kept as\n"
     "assigned, and a step never uses or changes them."},
    {"live", 1, {}, &WorldState::Present,
     "Whether each slot holds a live pondon, shape (48,), bool; index 0 is\n"
     "slot 1. A slot made not live keeps its numbers."},
};

// The world's numbers of their own.
struct WorldValue {
  const char* Name;
  Real WorldState::* Member;
  const char* Doc;
};

const WorldValue WorldValues[] = {
    {"dt", &WorldState::TimeStep, "The time step, np.longdouble."},
    {"annihilation_distance", &WorldState::AnnDistance,
     "Two pondons are close when each coordinate difference is smaller than\n"
     "this, np.longdouble."},
};

class World {
 public:
  World() {
    w_.PondonCount = MaxPondons;
    w_.TimeStep = StartTimeStep;
    w_.AnnDistance = StartAnnDistance;
  }
  // Moved only when fresh (a world made by a call and handed to Python);
  // copied only under the guard, by Copy.
  World(World&& fresh) noexcept : w_(std::move(fresh.w_)) {}

  // A copy of the world as one call sees it, under its guard: never one
  // half stepped by another thread.
  World Copy() {
    Guard guard(*this);
    return World(*this);
  }

  static World EasySquare() {
    World world;
    world.w_.FigureMode = 0;
    BuildFigure(world.w_);
    world.w_.CurrentFile = EasySquareTitle;
    return world;
  }

  static World FromBytes(const py::bytes& data) {
    const std::string bytes = data;
    if (bytes.size() != ConfigRecordSize)
      throw py::value_error("a configuration is " + std::to_string(ConfigRecordSize) +
                            " bytes, not " + std::to_string(bytes.size()));
    World world;
    std::memcpy(world.w_.Record.Bytes.data(), bytes.data(), ConfigRecordSize);
    RestoreConfig(world.w_);
    return world;
  }

  static World Load(const py::bytes& path) {
    const std::string name = path;
    World world;
    try {
      ReadConfigFileOrThrow(world.w_, name);
    } catch (const IoError& e) {
      if (e.Failure() == "Read beyond end of file")
        throw py::value_error(std::string(e.what()) + " (a configuration is " +
                              std::to_string(ConfigRecordSize) + " bytes)");
      throw;
    }
    RestoreConfig(world.w_);
    world.w_.CurrentFile = name;
    return world;
  }

  py::bytes ToBytes() {
    Guard guard(*this);
    CaptureConfig(w_);
    return py::bytes(reinterpret_cast<const char*>(w_.Record.Bytes.data()), ConfigRecordSize);
  }

  void Save(const py::bytes& path) {
    Guard guard(*this);
    WriteConfigFile(w_, std::string(path));
  }

  // The array of `a` (see WorldArrays): a read-only copy, so that a change
  // to an element raises instead of changing nothing.
  py::array Get(const WorldArray& a) {
    py::array out = Copied(a);
    out.attr("setflags")(py::arg("write") = false);
    return out;
  }

  // Sets the array of `a` from any array-like of its shape: reals (floating
  // or integer) for numbers, booleans for flags. Refused whole, the world
  // unchanged, with a ValueError for a wrong shape and a TypeError for a
  // wrong kind of value, each naming the array.
  void Set(const WorldArray& a, const py::object& value) {
    RefuseMasked(value, a.Name);
    const py::array given = Numpy().attr("asarray")(value);
    RequireShape(given, a);
    const char kind = given.dtype().kind();
    if (a.Flags ? kind != 'b' : kind != 'f' && kind != 'i' && kind != 'u')
      throw py::type_error(std::string(a.Name) + (a.Flags ? " needs booleans, not " : " needs real numbers, not ") +
                           std::string(py::str(given.dtype())));
    if (a.Flags) {
      const auto flags = py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(given);
      auto v = flags.unchecked<1>();
      Guard guard(*this);
      for (int i = 1; i <= MaxPondons; ++i) (w_.*a.Flags)[i] = v(i - 1) ? 1 : 0;
      SyncAllSlotCopies(w_);
      return;
    }
    const RealArray reals = RealArray::ensure(given);
    const Real* v = reals.data();
    Guard guard(*this);
    for (int i = 1; i <= MaxPondons; ++i)
      for (int k = 0; k < a.Columns; ++k) (w_.*a.Reals[k])[i] = v[(i - 1) * a.Columns + k];
    SyncAllSlotCopies(w_);
  }

  // The number of `v` (see WorldValues) as an np.longdouble.
  py::object GetValue(const WorldValue& v) {
    RealArray out(1);
    {
      Guard guard(*this);
      out.mutable_at(0) = w_.*v.Member;
    }
    return out[py::int_(0)];
  }

  // Sets the number of `v` from a real number (Python's or numpy's, not a
  // bool); anything else is a TypeError naming it.
  void SetValue(const WorldValue& v, const py::object& value) {
    RefuseMasked(value, v.Name);
    const py::array given = Numpy().attr("asarray")(value);
    const char kind = given.dtype().kind();
    if (given.ndim() != 0 || (kind != 'f' && kind != 'i' && kind != 'u'))
      throw py::type_error(std::string(v.Name) + " needs a real number, not " + TypeName(value));
    const RealArray real = RealArray::ensure(given);
    Guard guard(*this);
    w_.*v.Member = *real.data();
  }

  bool AnnihilationOn() {
    Guard guard(*this);
    return w_.AnnOn != 0;
  }
  // True or False only (Python's or numpy's bool): a text such as "false"
  // or a number is a TypeError, not read as whether it is empty.
  void SetAnnihilation(const py::object& on) {
    if (!PyBool_Check(on.ptr()) && !py::isinstance(on, Numpy().attr("bool_")))
      throw py::type_error("annihilation needs True or False, not " + TypeName(on));
    const bool value = on.cast<py::bool_>();
    Guard guard(*this);
    w_.AnnOn = value ? 1 : 0;
  }

  // n steps (or until t reaches `until`, whichever first) under the
  // integrator; None, or the failure as (step, text, first, second).
  py::object Step(std::int64_t n, const std::string& formula, int threads, const std::string& integrator,
                  Real tolerance, std::optional<Real> until) {
    const Formula f = ParseFormula(formula);
    RequireCount(n, "n");
    const Integrator kind = ParseIntegrator(integrator, tolerance);
    Guard guard(*this);
    Choose(kind, tolerance);
    std::optional<StepFailure> failure;
    {
      py::gil_scoped_release release;
      StepThreadsLease lease(threads);
      failure = Advance(n, f, lease.Threads(), nullptr, until);
    }
    return FailureTuple(failure);
  }

  // adaptive's tries rejected since its integrator was chosen for this world.
  std::int64_t RejectedSteps() {
    Guard guard(*this);
    return stepper_.RejectedSteps();
  }

  // Every live velocity reversed (and the next-step arrays with them).
  void Reverse() {
    Guard guard(*this);
    ReverseVelocities(w_);
  }

  // The simulated time: the sizes of the steps made since the world was
  // made or read, added up.
  Real Time() {
    Guard guard(*this);
    return w_.SimulatedTime;
  }

  // n steps sampled at step 0 and every `every`-th step: (positions,
  // steps, spread, smallest distance, velocity squares, failure).
  py::tuple Run(std::int64_t n, const std::string& formula, std::int64_t every, int threads,
                const std::string& integrator, Real tolerance, std::optional<Real> until) {
    const Formula f = ParseFormula(formula);
    RequireCount(n, "n");
    if (every < 1) throw py::value_error("every must be 1 or more, not " + std::to_string(every));
    const Integrator kind = ParseIntegrator(integrator, tolerance);
    Guard guard(*this);
    Choose(kind, tolerance);
    Samples samples(every, f);
    std::optional<StepFailure> failure;
    {
      py::gil_scoped_release release;
      samples.Reserve(std::min<std::int64_t>(n / every, 1 << 20) + 1);  // n may be "no limit" (until)
      samples.Add(0, w_);
      StepThreadsLease lease(threads);
      failure = Advance(n, f, lease.Threads(), &samples, until);
    }
    return RunTuple(samples, failure);
  }

  // --- the double-precision path (precision="double") ---------------------
  // Step and Run on the double-precision step: euler, one thread, the world
  // converted to double and back at every step (exactly, once it is a
  // double step's); a machine without the path's vector target raises
  // RuntimeError, a world double cannot hold ValueError, before any step.

  py::object StepDouble(std::int64_t n, const std::string& formula, std::optional<Real> until,
                        const std::string& integrator, Real tolerance) {
    const Formula f = ParseFormula(formula);
    RequireCount(n, "n");
    const Integrator kind = ParseIntegrator(integrator, tolerance);
    Guard guard(*this);
    RequireDoubleRun();
    std::optional<StepFailure> failure;
    {
      py::gil_scoped_release release;
      failure = AdvanceDouble(n, f, kind, tolerance, nullptr, until);
    }
    return FailureTuple(failure);
  }

  py::tuple RunDouble(std::int64_t n, const std::string& formula, std::int64_t every, std::optional<Real> until,
                      const std::string& integrator, Real tolerance) {
    const Formula f = ParseFormula(formula);
    RequireCount(n, "n");
    if (every < 1) throw py::value_error("every must be 1 or more, not " + std::to_string(every));
    const Integrator kind = ParseIntegrator(integrator, tolerance);
    Guard guard(*this);
    RequireDoubleRun();
    Samples samples(every, f);
    std::optional<StepFailure> failure;
    {
      py::gil_scoped_release release;
      samples.Reserve(std::min<std::int64_t>(n / every, 1 << 20) + 1);
      samples.Add(0, w_);
      failure = AdvanceDouble(n, f, kind, tolerance, &samples, until);
    }
    return RunTuple(samples, failure);
  }

  static std::string DoubleTarget() { return DoubleTargetName(); }

  std::string CurrentFile() {
    Guard guard(*this);
    return w_.CurrentFile;
  }

 private:
  // A world is used by one call at a time: one that finds it in a step on
  // another Python thread is refused rather than made to race it.
  class Guard {
   public:
    explicit Guard(World& world) : lock_(world.busy_, std::try_to_lock) {
      if (!lock_.owns_lock())
        throw std::runtime_error("the world is in use by another thread (a step or a run)");
    }

   private:
    std::unique_lock<std::mutex> lock_;
  };

  // What a run samples: the positions and every quantity of the Plot page
  // (kPlotQuantities), the energy under the run's own formula (NaN under
  // SE, SP and zero).
  struct Samples {
    Samples(std::int64_t every, Formula law) : Every(every), Law(law) {}
    std::int64_t Every;
    Formula Law;
    std::vector<Real> Positions;  // (samples, 48, 3)
    std::vector<std::int64_t> Steps;
    std::vector<Real> Times;  // t after each sampled step
    std::array<std::vector<Real>, PlotCurveCount> Quantities;  // in kPlotQuantities' order
    std::optional<RunQuantities> First;  // the first sample's

    void Reserve(std::int64_t count) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 20));
      Positions.reserve(n * MaxPondons * 3);
      Steps.reserve(n);
      Times.reserve(n);
      for (auto& values : Quantities) values.reserve(n);
    }
    void Add(std::int64_t step, const WorldState& w) {
      for (int i = 1; i <= MaxPondons; ++i) {
        Positions.push_back(w.PosX[i]);
        Positions.push_back(w.PosY[i]);
        Positions.push_back(w.PosZ[i]);
      }
      RunQuantities q = MeasureRun(w, Law);
      if (!First) First = q;
      MeasureDrift(*First, q);  // the drift curves count from the first sample
      Steps.push_back(step);
      Times.push_back(w.SimulatedTime);
      for (std::size_t k = 0; k < Quantities.size(); ++k) Quantities[k].push_back(q.*kPlotQuantities[k].Value);
    }
  };

  // Ctrl+C (a notebook's interrupt) ends a long call between two steps: the
  // world is then the state after the last completed step.
  static constexpr std::int64_t SignalCheckSteps = 4096;
  static void CheckSignals() {
    py::gil_scoped_acquire acquire;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }

  static py::tuple RunTuple(const Samples& samples, const std::optional<StepFailure>& failure) {
    const auto count = static_cast<py::ssize_t>(samples.Steps.size());
    RealArray positions({count, py::ssize_t{MaxPondons}, py::ssize_t{3}});
    std::memcpy(positions.mutable_data(), samples.Positions.data(),
                samples.Positions.size() * sizeof(Real));
    py::dict quantities;  // by the plot data's column names
    for (std::size_t k = 0; k < samples.Quantities.size(); ++k)
      quantities[kPlotQuantities[k].Column] = RealArray(count, samples.Quantities[k].data());
    return py::make_tuple(positions, py::array_t<std::int64_t>(count, samples.Steps.data()),
                          RealArray(count, samples.Times.data()), quantities, FailureTuple(failure));
  }

  void RequireDoubleRun() const {
    try {
      RequireDoubleTarget();
    } catch (const DoubleTargetError& e) {
      throw std::runtime_error(e.what());
    }
    try {
      ToDoubleWorld(w_);
    } catch (const DoubleRangeError& e) {
      throw py::value_error(e.what());
    }
  }

  // Advance's loop on the double-precision step. The world is held in
  // double during the loop and written back (exactly) wherever it is looked
  // at: at a sample, before a look for Ctrl+C, after an error and at the end.
  std::optional<StepFailure> AdvanceDouble(std::int64_t n, Formula f, Integrator kind, Real tolerance,
                                           Samples* samples, std::optional<Real> until) {
    if (kind != Integrator::Euler) {
      // The integrators' double steps convert the world at every step, and
      // keep between steps what the 80-bit ones keep.
      Choose(kind, tolerance, StepPrecision::Double);
      StepThreadsLease lease(1);
      return Advance(n, f, lease.Threads(), samples, until);
    }
    DoubleWorld d = ToDoubleWorld(w_);
    struct WriteBack {
      const DoubleWorld& D;
      WorldState& W;
      ~WriteBack() { FromDoubleWorld(D, W); }
    } atEnd{d, w_};
    for (std::int64_t step = 1; step <= n; ++step) {
      if (until && !(w_.SimulatedTime < *until)) break;
      try {
        const Real dt = w_.TimeStep;
        DoubleStep(d, f);
        CountStep(w_, dt);
      } catch (const ArithmeticError& e) {
        return StepFailure{step, "step " + std::to_string(step) + ": " + e.Text(),
                           e.FirstPondon(), e.SecondPondon()};
      }
      if (samples && step % samples->Every == 0) {
        FromDoubleWorld(d, w_);
        samples->Add(step, w_);
      }
      if (step % SignalCheckSteps == 0) {
        FromDoubleWorld(d, w_);
        CheckSignals();
      }
    }
    return std::nullopt;
  }

  // The runner's loop: on an arithmetic error the world stays as the core
  // leaves it (the state after the last completed step).
  std::optional<StepFailure> Advance(std::int64_t n, Formula f, StepThreads& threads, Samples* samples,
                                     std::optional<Real> until) {
    for (std::int64_t step = 1; step <= n; ++step) {
      if (until && !(w_.SimulatedTime < *until)) break;
      try {
        const Real longest = until ? *until - w_.SimulatedTime : std::numeric_limits<Real>::infinity();
        CountStep(w_, stepper_.Step(w_, f, &threads, {}, longest));
      } catch (const ArithmeticError& e) {
        return StepFailure{step, StepErrorText(step, e), e.FirstPondon(), e.SecondPondon()};
      } catch (const CorvantaError& e) {  // adaptive found no step size that meets its tolerance
        return StepFailure{step, StepErrorText(step, e), 0, 0};
      }
      if (samples && step % samples->Every == 0) samples->Add(step, w_);
      if (step % SignalCheckSteps == 0) CheckSignals();
    }
    return std::nullopt;
  }

  // The integrator of a name (any case), with a tolerance above 0: else a
  // ValueError naming the bad value.
  static Integrator ParseIntegrator(const std::string& name, Real tolerance) {
    Integrator kind;
    try {
      kind = IntegratorOrThrow(name);
    } catch (const std::invalid_argument& e) {
      throw py::value_error(e.what());
    }
    if (!(tolerance > 0) || !std::isfinite(tolerance))
      throw py::value_error("tolerance must be a number above 0, not " + RealToText(tolerance));
    return kind;
  }

  // The integrator of the next steps; what it kept goes where it changes.
  void Choose(Integrator kind, Real tolerance, StepPrecision precision = StepPrecision::Extended) {
    if (stepper_.Kind() != kind || !(stepper_.Tolerance() == tolerance) || stepper_.Precision() != precision) {
      stepper_.Choose(kind, tolerance);
      stepper_.ChoosePrecision(precision);
    }
  }

  static void RequireCount(std::int64_t n, const char* what) {
    if (n < 0) throw py::value_error(std::string(what) + " must be 0 or more, not " + std::to_string(n));
  }

  // The shape of `a`: (48,), or (48, 3) for three columns.
  static void RequireShape(const py::array& given, const WorldArray& a) {
    const std::string needed = a.Columns == 1 ? "(48,)" : "(48, " + std::to_string(a.Columns) + ")";
    bool same = given.ndim() == (a.Columns == 1 ? 1 : 2) && given.shape(0) == MaxPondons;
    if (same && a.Columns != 1) same = given.shape(1) == a.Columns;
    if (same) return;
    std::string got = "(";
    for (py::ssize_t k = 0; k < given.ndim(); ++k) got += (k ? ", " : "") + std::to_string(given.shape(k));
    throw py::value_error(std::string(a.Name) + " needs shape " + needed + ", not " + got +
                          (given.ndim() == 1 ? ",)" : ")"));
  }

  static py::module_ Numpy() { return py::module_::import("numpy"); }

  static std::string TypeName(const py::handle& value) {
    return py::str(py::type::handle_of(value).attr("__name__"));
  }

  // A masked array's values are not all meant: it is refused rather than
  // read with the values under its mask.
  static void RefuseMasked(const py::object& value, const char* name) {
    if (py::isinstance(value, py::module_::import("numpy.ma").attr("MaskedArray")))
      throw py::type_error(std::string(name) + " takes no masked array: fill it first (numpy.ma.filled)");
  }

  py::array Copied(const WorldArray& a) {
    Guard guard(*this);
    if (a.Flags) {
      py::array_t<bool> out(MaxPondons);
      auto v = out.mutable_unchecked<1>();
      for (int i = 1; i <= MaxPondons; ++i) v(i - 1) = (w_.*a.Flags)[i] != 0;
      return out;
    }
    if (a.Columns == 1) {
      RealArray out(MaxPondons);
      auto v = out.mutable_unchecked<1>();
      for (int i = 1; i <= MaxPondons; ++i) v(i - 1) = (w_.*a.Reals[0])[i];
      return out;
    }
    RealArray out({py::ssize_t{MaxPondons}, a.Columns});
    auto v = out.mutable_unchecked<2>();
    for (int i = 1; i <= MaxPondons; ++i)
      for (int k = 0; k < a.Columns; ++k) v(i - 1, k) = (w_.*a.Reals[k])[i];
    return out;
  }

  World(const World& other) : w_(other.w_) {}

  WorldState w_;
  Stepper stepper_;  // the integrator of the last steps, and what it keeps between them
  std::mutex busy_;
};

// The text (UTF-8, one '\n' per line break) and whether it was read one
// character per byte; None when the file cannot be opened.
py::object ReadCommentary(const py::bytes& path) {
  const std::optional<CommentaryFile> read = LoadCommentary(std::string(path));
  if (!read) return py::none();
  return py::make_tuple(py::bytes(read->Text), read->SingleByte);
}

// raw: the file's bytes, written as they stand; otherwise UTF-8 text with
// '\n' line breaks, written in UTF-8 with CR LF breaks.
void WriteCommentary(const py::bytes& path, const py::bytes& content, bool raw) {
  const std::string bytes = content;
  if (raw) {
    const CommentaryFile read = CommentaryFromBytes(bytes);
    SaveCommentary(std::string(path), read, read.Text);
  } else {
    SaveCommentary(std::string(path), CommentaryFile{}, bytes);
  }
}

// The commentary's name beside a configuration (ring.zel: ring.txt); None
// where that would be the configuration's own name.
py::object CommentaryNameOf(const py::bytes& configuration) {
  const std::optional<std::string> name = CommentaryName(std::string(configuration));
  if (!name) return py::none();
  return py::bytes(*name);
}

// What the commentary beside a configuration names, as the runner reads it:
// (formula, integrator, the name a bad "Integrator:" line gives), each its
// printed name or None; all None without a commentary. One that is there but
// cannot be read (too large, not a regular file) is an OSError.
py::tuple CommentaryChoices(const py::bytes& configuration) {
  const py::object none = py::none();
  const std::optional<std::string> name = CommentaryName(std::string(configuration));
  if (!name) return py::make_tuple(none, none, none);
  const std::optional<CommentaryFile> read = LoadCommentary(*name);
  if (!read) return py::make_tuple(none, none, none);
  const std::optional<Formula> formula = CommentaryFormula(read->Text);
  const CommentaryIntegratorLine line = CommentaryIntegrator(read->Text);
  return py::make_tuple(formula ? py::object(py::str(PrintedFormulaName(*formula))) : none,
                        line.Kind ? py::object(py::str(IntegratorName(*line.Kind))) : none,
                        line.BadLine && !line.Kind ? py::object(py::str(line.BadName)) : none);
}

// The printed name of a formula or an integrator given in any case; a
// ValueError naming an unknown one.
std::string FormulaNameOf(const std::string& name) { return PrintedFormulaName(ParseFormula(name)); }
std::string IntegratorNameOf(const std::string& name) {
  try {
    return IntegratorName(IntegratorOrThrow(name));
  } catch (const std::invalid_argument& e) {
    throw py::value_error(e.what());
  }
}

// The core's reading of a number's text ("." the separator), as the
// runner's --dt reads it; a text that is no number is a ValueError.
RealArray TextToRealArray(const std::string& text) {
  RealArray out(1);
  try {
    out.mutable_at(0) = TextToReal(text, '.');
  } catch (const ConversionError& e) {
    throw py::value_error(e.what());
  }
  return out;
}

}  // namespace

}  // namespace corvanta::python

// The safe write and the file places, for the sweep command's table
// (corvanta.sweep): the output is opened as the runner opens its --csv,
// before the work, and written the plan's way once the rows are in.
namespace corvanta::python {
namespace {

class SafeOutput {
 public:
  explicit SafeOutput(const py::bytes& path)
      : file_(std::in_place, std::string(path), DeviceWait::AsCommandLineTools) {}

  void Append(const py::bytes& bytes) {
    const std::string data = bytes;
    py::gil_scoped_release release;
    Open().Append(data);
  }
  void Commit() {
    {
      py::gil_scoped_release release;
      Open().Commit();
    }
    file_.reset();
  }
  // Nothing written: a temporary is removed, a new file made directly too.
  void Discard() { file_.reset(); }

 private:
  GrowingFile& Open() {
    if (!file_) throw py::value_error("the output is already committed or discarded");
    return *file_;
  }
  std::optional<GrowingFile> file_;
};

// (True, device, inode) for a file that exists, links followed; else
// (False, where it would be made).
py::tuple FilePlaceTuple(const py::bytes& path) {
  const FilePlace place = PlaceOf(std::string(path));
  if (place.Exists)
    return py::make_tuple(true, static_cast<unsigned long long>(place.Device),
                          static_cast<unsigned long long>(place.Inode));
  return py::make_tuple(false, py::bytes(place.Where));
}

}  // namespace

void AddSafeWrite(py::module_& m) {
  py::class_<SafeOutput>(m, "SafeOutput")
      .def(py::init<const py::bytes&>())
      .def("append", &SafeOutput::Append)
      .def("commit", &SafeOutput::Commit)
      .def("discard", &SafeOutput::Discard);
  m.def("file_place", &FilePlaceTuple);
}

}  // namespace corvanta::python

PYBIND11_MODULE(_core, m) {
  using corvanta::python::World;
  m.doc() = "The Corvanta's core: worlds, steps and files (use the package corvanta).";
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const corvanta::IoError& e) {
      PyErr_SetString(PyExc_OSError, e.what());
    }
  });
  py::class_<World> world(m, "World");
  world.def(py::init<>())
      .def("copy", &World::Copy)
      .def_static("easy_square", &World::EasySquare)
      .def_static("from_bytes", &World::FromBytes)
      .def_static("load", &World::Load)
      .def("to_bytes", &World::ToBytes)
      .def("save", &World::Save)
      .def_property("annihilation", &World::AnnihilationOn, &World::SetAnnihilation)
      .def("step", &World::Step)
      .def("run", &World::Run)
      .def("step_double", &World::StepDouble)
      .def("run_double", &World::RunDouble)
      .def_static("double_target", &World::DoubleTarget)
      .def("reverse", &World::Reverse)
      .def_property_readonly("t", &World::Time)
      .def_property_readonly("rejected_steps", &World::RejectedSteps)
      .def("current_file", &World::CurrentFile);
  py::list arrays, values;
  for (const corvanta::python::WorldArray& a : corvanta::python::WorldArrays) {
    world.def_property(
        a.Name, [&a](World& w) { return w.Get(a); },
        [&a](World& w, const py::object& value) { w.Set(a, value); }, a.Doc);
    arrays.append(a.Name);
  }
  for (const corvanta::python::WorldValue& v : corvanta::python::WorldValues) {
    world.def_property(
        v.Name, [&v](World& w) { return w.GetValue(v); },
        [&v](World& w, const py::object& value) { w.SetValue(v, value); }, v.Doc);
    values.append(v.Name);
  }
  world.attr("ARRAYS") = py::tuple(arrays);
  world.attr("VALUES") = py::tuple(values);
  m.def("read_commentary", &corvanta::python::ReadCommentary);
  m.def("commentary_name", &corvanta::python::CommentaryNameOf);
  m.def("commentary_choices", &corvanta::python::CommentaryChoices);
  m.def("formula_name", &corvanta::python::FormulaNameOf);
  m.def("integrator_name", &corvanta::python::IntegratorNameOf);
  m.def("write_commentary", &corvanta::python::WriteCommentary);
  m.def("text_to_real", &corvanta::python::TextToRealArray);
  corvanta::python::AddSafeWrite(m);
  m.attr("RECORD_SIZE") = corvanta::ConfigRecordSize;
  py::list quantities;  // the Plot page's, by their CSV column names, in its order
  for (const corvanta::PlotQuantity& q : corvanta::kPlotQuantities) quantities.append(q.Column);
  m.attr("QUANTITIES") = py::tuple(quantities);
  py::list integrators;
  for (const corvanta::Integrator k : corvanta::AllIntegrators) integrators.append(corvanta::IntegratorName(k));
  m.attr("INTEGRATORS") = py::tuple(integrators);
  m.attr("DEFAULT_TOLERANCE") = static_cast<double>(corvanta::DefaultTolerance);
  m.attr("RUNNER_BUILT") = CORVANTA_RUNNER_BUILT;
  m.attr("RUNNER_INSTALLED") = CORVANTA_RUNNER_INSTALLED;
}
