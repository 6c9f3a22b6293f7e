// corvanta._core: the world, its steps and its files from the core, for the
// Python package corvanta (python/corvanta), which gives them their API.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/commentary.h"
#include "core/config_file.h"
#include "core/errors.h"
#include "core/figures.h"
#include "core/number_text.h"
#include "core/run_quantities.h"
#include "core/time_step.h"
#include "core/world_state.h"
#include "step_threads_lease.h"

namespace py = pybind11;

namespace corvanta::python {

namespace {

using RealArray = py::array_t<long double, py::array::c_style | py::array::forcecast>;

// The values the window's world has after start-up.
constexpr Real StartTimeStep = 0.0001L;
constexpr Real StartAnnDistance = 0.01L;

Formula ParseFormula(const std::string& name) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (Formula f : AllFormulas) {
    std::string known = FormulaName(f);
    std::transform(known.begin(), known.end(), known.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == known) return f;
  }
  throw py::value_error("unknown formula '" + name + "': one of E, P, SE, SP, Zero");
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

class World {
 public:
  World() {
    w_.PondonCount = MaxPondons;
    w_.TimeStep = StartTimeStep;
    w_.AnnDistance = StartAnnDistance;
  }
  World(const World& other) : w_(other.w_) {}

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

  // "a", "b": (48,); "pos", "vel": (48, 3); "live": (48,) bools;
  // "scalars": (dt, annihilation distance).
  py::array Get(const std::string& name) {
    Guard guard(*this);
    if (name == "live") {
      py::array_t<bool> out(MaxPondons);
      auto v = out.mutable_unchecked<1>();
      for (int i = 1; i <= MaxPondons; ++i) v(i - 1) = w_.Present[i] != 0;
      return out;
    }
    if (name == "scalars") {
      RealArray out(2);
      auto v = out.mutable_unchecked<1>();
      v(0) = w_.TimeStep;
      v(1) = w_.AnnDistance;
      return out;
    }
    if (name == "a" || name == "b") {
      const SlotArray<Real>& from = name == "a" ? w_.ParamA : w_.ParamB;
      RealArray out(MaxPondons);
      auto v = out.mutable_unchecked<1>();
      for (int i = 1; i <= MaxPondons; ++i) v(i - 1) = from[i];
      return out;
    }
    SlotArray<Real>* axes[3];
    Axes(name, axes);
    RealArray out({MaxPondons, 3});
    auto v = out.mutable_unchecked<2>();
    for (int i = 1; i <= MaxPondons; ++i)
      for (int k = 0; k < 3; ++k) v(i - 1, k) = (*axes[k])[i];
    return out;
  }

  void Set(const std::string& name, const py::array& value) {
    Guard guard(*this);
    if (name == "live") {
      auto flags = py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(value);
      RequireShape(flags, {MaxPondons});
      auto v = flags.unchecked<1>();
      for (int i = 1; i <= MaxPondons; ++i) w_.Present[i] = v(i - 1) ? 1 : 0;
    } else if (name == "scalars") {
      RealArray reals = RealArray::ensure(value);
      RequireShape(reals, {2});
      w_.TimeStep = reals.at(0);
      w_.AnnDistance = reals.at(1);
    } else if (name == "a" || name == "b") {
      RealArray reals = RealArray::ensure(value);
      RequireShape(reals, {MaxPondons});
      SlotArray<Real>& to = name == "a" ? w_.ParamA : w_.ParamB;
      auto v = reals.unchecked<1>();
      for (int i = 1; i <= MaxPondons; ++i) to[i] = v(i - 1);
    } else {
      SlotArray<Real>* axes[3];
      Axes(name, axes);
      RealArray reals = RealArray::ensure(value);
      RequireShape(reals, {MaxPondons, 3});
      auto v = reals.unchecked<2>();
      for (int i = 1; i <= MaxPondons; ++i)
        for (int k = 0; k < 3; ++k) (*axes[k])[i] = v(i - 1, k);
    }
    SyncAllSlotCopies(w_);
  }

  bool AnnihilationOn() {
    Guard guard(*this);
    return w_.AnnOn != 0;
  }
  void SetAnnihilation(bool on) {
    Guard guard(*this);
    w_.AnnOn = on ? 1 : 0;
  }

  // n steps; None, or the failure as (step, text, first, second).
  py::object Step(std::int64_t n, const std::string& formula, int threads) {
    const Formula f = ParseFormula(formula);
    RequireCount(n, "n");
    Guard guard(*this);
    std::optional<StepFailure> failure;
    {
      py::gil_scoped_release release;
      StepThreadsLease lease(threads);
      failure = Advance(n, f, lease.Threads(), nullptr);
    }
    return FailureTuple(failure);
  }

  // n steps sampled at step 0 and every `every`-th step: (positions,
  // steps, spread, smallest distance, velocity squares, failure).
  py::tuple Run(std::int64_t n, const std::string& formula, std::int64_t every, int threads) {
    const Formula f = ParseFormula(formula);
    RequireCount(n, "n");
    if (every < 1) throw py::value_error("every must be 1 or more, not " + std::to_string(every));
    Guard guard(*this);
    Samples samples;
    samples.Every = every;
    std::optional<StepFailure> failure;
    {
      py::gil_scoped_release release;
      samples.Reserve(n / every + 1);
      samples.Add(0, w_);
      StepThreadsLease lease(threads);
      failure = Advance(n, f, lease.Threads(), &samples);
    }
    const auto count = static_cast<py::ssize_t>(samples.Steps.size());
    RealArray positions({count, py::ssize_t{MaxPondons}, py::ssize_t{3}});
    std::memcpy(positions.mutable_data(), samples.Positions.data(),
                samples.Positions.size() * sizeof(Real));
    return py::make_tuple(positions, py::array_t<std::int64_t>(count, samples.Steps.data()),
                          RealArray(count, samples.Spread.data()),
                          RealArray(count, samples.Smallest.data()),
                          RealArray(count, samples.VelocitySquares.data()), FailureTuple(failure));
  }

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

  struct Samples {
    std::int64_t Every = 1;
    std::vector<Real> Positions;  // (samples, 48, 3)
    std::vector<std::int64_t> Steps;
    std::vector<Real> Spread, Smallest, VelocitySquares;

    void Reserve(std::int64_t count) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 20));
      Positions.reserve(n * MaxPondons * 3);
      Steps.reserve(n);
      Spread.reserve(n);
      Smallest.reserve(n);
      VelocitySquares.reserve(n);
    }
    void Add(std::int64_t step, const WorldState& w) {
      for (int i = 1; i <= MaxPondons; ++i) {
        Positions.push_back(w.PosX[i]);
        Positions.push_back(w.PosY[i]);
        Positions.push_back(w.PosZ[i]);
      }
      const RunQuantities q = MeasureRun(w, Formula::Zero);  // the three quantities; no energy
      Steps.push_back(step);
      Spread.push_back(q.Spread);
      Smallest.push_back(q.SmallestDistance);
      VelocitySquares.push_back(q.VelocitySquares);
    }
  };

  // Ctrl+C (a notebook's interrupt) ends a long call between two steps: the
  // world is then the state after the last completed step.
  static constexpr std::int64_t SignalCheckSteps = 4096;
  static void CheckSignals() {
    py::gil_scoped_acquire acquire;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }

  // The runner's loop: on an arithmetic error the world stays as the core
  // leaves it (the state after the last completed step).
  std::optional<StepFailure> Advance(std::int64_t n, Formula f, StepThreads& threads,
                                     Samples* samples) {
    for (std::int64_t step = 1; step <= n; ++step) {
      try {
        AdvanceStep(w_, f, threads);
      } catch (const ArithmeticError& e) {
        return StepFailure{step, "step " + std::to_string(step) + ": " + e.Text(),
                           e.FirstPondon(), e.SecondPondon()};
      }
      if (samples && step % samples->Every == 0) samples->Add(step, w_);
      if (step % SignalCheckSteps == 0) CheckSignals();
    }
    return std::nullopt;
  }

  static void RequireCount(std::int64_t n, const char* what) {
    if (n < 0) throw py::value_error(std::string(what) + " must be 0 or more, not " + std::to_string(n));
  }

  template <typename Array>
  static void RequireShape(const Array& a, std::vector<py::ssize_t> shape) {
    bool same = a.ndim() == static_cast<py::ssize_t>(shape.size());
    for (std::size_t k = 0; same && k < shape.size(); ++k) same = a.shape(k) == shape[k];
    if (!same) {
      std::string got = "(";
      for (py::ssize_t k = 0; k < a.ndim(); ++k) got += (k ? ", " : "") + std::to_string(a.shape(k));
      throw py::value_error("shape " + got + (a.ndim() == 1 ? ",)" : ")") + " where " +
                            (shape.size() == 1 ? "(48,)" : "(48, 3)") + " is needed");
    }
  }

  // The three arrays of "pos" (x, y, z) or "vel" (v, u, w).
  void Axes(const std::string& name, SlotArray<Real>* axes[3]) {
    if (name == "pos") {
      axes[0] = &w_.PosX, axes[1] = &w_.PosY, axes[2] = &w_.PosZ;
    } else if (name == "vel") {
      axes[0] = &w_.VelV, axes[1] = &w_.VelU, axes[2] = &w_.VelW;
    } else {
      throw py::value_error("no array named '" + name + "'");
    }
  }

  WorldState w_;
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
  py::class_<World>(m, "World")
      .def(py::init<>())
      .def("copy", [](const World& w) { return World(w); })
      .def_static("easy_square", &World::EasySquare)
      .def_static("from_bytes", &World::FromBytes)
      .def_static("load", &World::Load)
      .def("to_bytes", &World::ToBytes)
      .def("save", &World::Save)
      .def("get", &World::Get)
      .def("set", &World::Set)
      .def("annihilation", &World::AnnihilationOn)
      .def("set_annihilation", &World::SetAnnihilation)
      .def("step", &World::Step)
      .def("run", &World::Run)
      .def("current_file", &World::CurrentFile);
  m.def("read_commentary", &corvanta::python::ReadCommentary);
  m.def("write_commentary", &corvanta::python::WriteCommentary);
  m.def("text_to_real", &corvanta::python::TextToRealArray);
  m.attr("RECORD_SIZE") = corvanta::ConfigRecordSize;
  m.attr("RUNNER_BUILT") = CORVANTA_RUNNER_BUILT;
  m.attr("RUNNER_INSTALLED") = CORVANTA_RUNNER_INSTALLED;
}
