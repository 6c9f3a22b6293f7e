"""The world: 48 pondon slots and the run parameters, over the core."""

from __future__ import annotations

import os
import warnings
from dataclasses import field, make_dataclass
from typing import Optional, Union

import numpy as np

from . import _core
from .errors import step_error

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

#: The size of a configuration (.zel) file, in bytes.
RECORD_SIZE: int = _core.RECORD_SIZE
#: The number of pondon slots.
SLOTS = 48
#: The formulas a step can use.
FORMULAS = ("E", "P", "SE", "SP", "zero")
#: The integrators a step can use: "euler" (the program's own step, the
#: default), "leapfrog", "yoshida4", "adaptive".
INTEGRATORS = tuple(_core.INTEGRATORS)
#: adaptive's relative tolerance unless another is given.
DEFAULT_TOLERANCE = _core.DEFAULT_TOLERANCE


def _path_bytes(path: PathLike) -> bytes:
    name = os.fsencode(path)
    if b"\0" in name:  # the system would read the name only up to it
        raise ValueError(f"path {os.fsdecode(path)!r} holds a NUL character")
    return name


def _threads(threads: Optional[int]) -> int:
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, (int, np.integer)) or not 1 <= threads <= 64:
        raise ValueError(f"threads must be None or 1 to 64, not {threads!r}")
    return int(threads)


#: The most steps one call makes (the core counts them in 64 bits).
MOST_STEPS = 2**63 - 1


def _count(value, name: str, least: int = 0) -> int:
    """A count of steps: an integer (Python's or numpy's, not a bool) from
    `least` to MOST_STEPS."""
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}")
    count = int(value)
    if not least <= count <= MOST_STEPS:
        raise ValueError(f"{name} must be {least} to {MOST_STEPS}, not {count}")
    return count


def _formula(value) -> str:
    if not isinstance(value, str):
        raise TypeError(f"formula must be a str, one of {', '.join(FORMULAS)}; not {type(value).__name__}")
    return value


def _integrator(value) -> str:
    if not isinstance(value, str):
        raise TypeError(f"integrator must be a str, one of {', '.join(INTEGRATORS)}; not {type(value).__name__}")
    return value  # the core checks the name (any case) and names a bad one


def _tolerance(value) -> float:
    if value is None:
        return DEFAULT_TOLERANCE
    if isinstance(value, bool) or not isinstance(value, (int, float, np.floating, np.integer)):
        raise TypeError(f"tolerance must be a number, not {type(value).__name__}")
    return value


def _until(value):
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float, np.floating, np.integer)):
        raise TypeError(f"until must be a number, not {type(value).__name__}")
    if not np.isfinite(value):
        raise ValueError(f"until must be a finite number, not {value!r}")
    return value


def _steps_or_until(n, until, name: str = "n") -> int:
    """The step count of a call that may run to a time instead."""
    if n is None:
        if until is None:
            raise TypeError(f"{name} must be given unless until is")
        return MOST_STEPS
    return _count(n, name)


class _WorldsOwn:
    """The default of step's and run's formula and integrator: the world's
    own (World.formula, World.integrator)."""

    def __repr__(self) -> str:
        return "<the world's own>"


_OWN = _WorldsOwn()


#: The arithmetic a step or a run takes: "extended" (80 bits, the program's
#: own, the default) or "double" (the double-precision path, for exploring).
PRECISIONS = ("extended", "double")


def _precision(value) -> str:
    if not isinstance(value, str) or value not in PRECISIONS:
        raise ValueError(f"precision must be one of {', '.join(map(repr, PRECISIONS))}, not {value!r}")
    return value


#: The Plot page's quantities that World.run samples, in its order: the
#: names of RunResult's arrays (and of the plot data's CSV columns).
QUANTITIES: tuple = tuple(_core.QUANTITIES)

RunResult = make_dataclass(
    "RunResult",
    [("positions", np.ndarray), ("steps", np.ndarray), ("t", np.ndarray)]
    + [(name, np.ndarray) for name in QUANTITIES]
    + [("precision", str, field(default="extended")), ("vector_target", str, field(default=""))])
RunResult.__module__ = __name__
RunResult.__doc__ = """What :meth:`World.run` sampled, one entry per sample.

    positions: (samples, 48, 3) np.longdouble; index 0 of the second axis is
    slot 1. steps: the step after which each sample was taken (0 first).
    t: t after each sampled step, the sizes of the steps up to it added up
    (np.longdouble; under adaptive the steps differ in size).

    Then every quantity of the Plot page (QUANTITIES), each (samples,)
    np.longdouble, every pondon of mass 1: spread (the root mean square
    distance from the live pondons' centroid), smallest_distance (of two live
    pondons), velocity_squares (the sum of v² + u² + w² over the live
    slots), momentum (|Σv|) and its parts momentum_x, momentum_y, momentum_z
    (Σv along x, y, z), angular_momentum (|Σ r × v| about the origin),
    energy (under E and P, the run's formula; NaN under SE, SP and zero,
    whose laws have none), and the drifts since the first sample:
    energy_error (|E - E0| / |E0|), momentum_change (|Σv - (Σv)0|),
    angular_momentum_change (|Σ r×v - (Σ r×v)0|).

    precision, vector_target: the arithmetic of the run: "extended", or
    "double" for a double-precision run, whose vector target and library
    vector_target names (see World.run).
    """


class World:
    """One pondon world: 48 slots and the run parameters, held by the core.

    Numbers are np.longdouble, the same 80-bit values as the files, the
    window and the runner; nothing goes through double. Per-slot arrays are
    indexed from 0: index 0 is slot 1, index 47 is slot 48.

    Build one with :meth:`load`, :meth:`from_bytes`, :meth:`easy_square` or
    :meth:`empty`. A world is used by one call at a time: a call that finds it
    stepped by another Python thread raises RuntimeError.
    """

    __slots__ = ("_w", "_formula", "_integrator")

    def __init__(self, _core_world: Optional["_core.World"] = None):
        self._w = _core_world if _core_world is not None else _core.World()
        self._formula = "E"
        self._integrator = "euler"

    # --- making worlds -------------------------------------------------------

    @classmethod
    def empty(cls) -> "World":
        """A world with no live slot, every number 0, annihilation off, dt
        0.0001 and annihilation distance 0.01 (the window's values after
        start-up)."""
        return cls()

    @classmethod
    def easy_square(cls) -> "World":
        """The built-in set of four pondons at rest at the corners of a square
        in slots 1 to 4 (indices 0 to 3), as the window builds it; dt 0.0001,
        annihilation distance 0.01, annihilation off."""
        return cls(_core.World.easy_square())

    @classmethod
    def from_bytes(cls, data: Union[bytes, bytearray, memoryview]) -> "World":
        """The world of a configuration record: exactly 3912 bytes, read bit
        for bit (NaN and infinity patterns included). Another length is a
        ValueError; anything but bytes a TypeError."""
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError(f"a configuration is bytes, not {type(data).__name__}")
        return cls(_core.World.from_bytes(bytes(data)))

    @classmethod
    def load(cls, path: PathLike, commentary: bool = True) -> "World":
        """The world of a .zel file. A file that cannot be opened is an
        OSError, one shorter than 3912 bytes a ValueError, each naming the
        file and why; only regular files are read. As the window and the
        runner, a longer file's first 3912 bytes are the configuration.

        As the runner, the world takes the formula and the integrator its
        commentary names (ring.zel: ring.txt, the lines ``Formula: SP`` and
        ``Integrator: leapfrog``) as :attr:`formula` and :attr:`integrator`,
        "E" and "euler" where it names none; a line "Integrator: ..." that
        names none is a warning. A commentary that is there but cannot be
        read is an OSError naming it; ``commentary=False`` reads the world
        alone."""
        name = _path_bytes(path)
        world = cls(_core.World.load(name))
        if commentary:
            formula, integrator, bad = _core.commentary_choices(name)
            if bad is not None:
                warnings.warn(f'the commentary\'s line "Integrator: {bad}" names no integrator '
                              f'({", ".join(INTEGRATORS)}); euler runs', stacklevel=2)
            world._formula = formula or "E"
            world._integrator = integrator or "euler"
        return world

    def copy(self) -> "World":
        """An independent copy, its formula and integrator too. Like every
        call, it waits for no step: a world being stepped by another thread
        raises RuntimeError."""
        copy = World(self._w.copy())
        copy._formula, copy._integrator = self._formula, self._integrator
        return copy

    __copy__ = copy

    def __deepcopy__(self, memo) -> "World":
        return self.copy()

    def __reduce__(self):
        return (_unpickled, (self.to_bytes(), self._formula, self._integrator))

    # --- what it runs under --------------------------------------------------

    @property
    def formula(self) -> str:
        """The formula :meth:`step` and :meth:`run` use when given none: "E"
        unless :meth:`load` found another in the commentary. Set with a name
        in any case; it is kept printed as the runner prints it ("E", "P",
        "SE", "SP", "zero"). Kept by copy() and pickling, not by to_bytes(),
        whose record has no room for it."""
        return self._formula

    @formula.setter
    def formula(self, name: str) -> None:
        self._formula = _core.formula_name(_formula(name))

    @property
    def integrator(self) -> str:
        """The integrator :meth:`step` and :meth:`run` use when given none:
        "euler" unless :meth:`load` found another in the commentary; one of
        INTEGRATORS, set in any case. Kept as :attr:`formula` is."""
        return self._integrator

    @integrator.setter
    def integrator(self, name: str) -> None:
        self._integrator = _core.integrator_name(_integrator(name))

    def to_bytes(self) -> bytes:
        """The configuration record: the exact 3912 bytes a .zel file holds."""
        return self._w.to_bytes()

    def save(self, path: PathLike) -> None:
        """Writes the configuration to a .zel file by the core's safe write
        (whole to a temporary file beside it, then renamed over the old one;
        a failed write leaves the old file). Failures are OSError naming the
        file."""
        self._w.save(_path_bytes(path))

    def __eq__(self, other: object) -> bool:
        """Equal records (the formula and the integrator aside)."""
        return isinstance(other, World) and self.to_bytes() == other.to_bytes()

    __hash__ = None  # type: ignore[assignment]

    # --- the numbers ---------------------------------------------------------
    # The per-slot arrays (a, b, pos, vel, live) and the numbers dt and
    # annihilation_distance are properties made below from the core's table
    # of them (_core.World.ARRAYS, _core.World.VALUES).

    @property
    def annihilation(self) -> bool:
        """Whether close pairs of equal A and B in an odd and an even slot
        annihilate after a step. Set with True or False (or a numpy bool);
        anything else is a TypeError."""
        return self._w.annihilation

    @annihilation.setter
    def annihilation(self, value: bool) -> None:
        # True or False only: "false" or 0 is a TypeError, not a truth value.
        self._w.annihilation = value

    # --- steps ---------------------------------------------------------------

    def step(self, n: Optional[int] = 1, formula: str = _OWN, threads: Optional[int] = None,
             integrator: str = _OWN, tolerance: Optional[float] = None,
             until: Optional[float] = None, precision: str = "extended") -> "World":
        """Advances n steps (0 to 2**63 - 1) under the formula ("E", "P",
        "SE", "SP" or "zero", in any case; left out, the world's own
        :attr:`formula`), in C++ with the GIL released; returns the world. A count out of range is a ValueError, one that is no integer
        or a formula that is no str a TypeError, each naming the argument.

        threads: as the runner's --threads: N steps on N threads where
        threads pay for the live pondons (1: the caller's thread only); None
        for auto, which starts on as many threads as the CPUs given and tunes
        the count as the steps go. The bits never depend on it.

        An arithmetic error raises StepError with the runner's message, the
        failed step (counted from 1 in this call) and the pair; the world is
        then the state after the step before it. Ctrl+C (KeyboardInterrupt)
        ends a long call between two steps.

        integrator: "euler" (the program's own step), "leapfrog",
        "yoshida4" or "adaptive", in any case; left out, the world's own
        :attr:`integrator`. tolerance: adaptive's relative
        tolerance (default 1e-15). until: stop once t reaches it (adaptive
        ends its last step on it); n may then be None for no step limit.

        precision="double" takes the double-precision step instead (for
        exploring, never the default): the same law in double on the vector
        target x86-64 AVX2 with FMA (a machine without it raises
        RuntimeError), under any integrator, on one thread (threads is
        checked, then not used); the world is converted to double and back, and one
        whose values double cannot hold raises ValueError naming the slot and
        the value before any step.
        """
        formula, integrator = self._choices(formula, integrator)
        if _precision(precision) == "double":
            _threads(threads)
            failure = self._w.step_double(_steps_or_until(n, until), _formula(formula), _until(until),
                                          _integrator(integrator), _tolerance(tolerance))
            if failure is not None:
                raise step_error(failure)
            return self
        failure = self._w.step(_steps_or_until(n, until), _formula(formula), _threads(threads),
                               _integrator(integrator), _tolerance(tolerance), _until(until))
        if failure is not None:
            raise step_error(failure)
        return self

    def run(self, n: Optional[int] = None, formula: str = _OWN, every: int = 1,
            threads: Optional[int] = None, integrator: str = _OWN,
            tolerance: Optional[float] = None, until: Optional[float] = None,
            precision: str = "extended") -> RunResult:
        """Advances n steps as :meth:`step` does, sampling after step 0 and
        after every ``every``-th step (1 or more): the positions of all 48 slots and the
        Plot page's quantities (see RunResult). An arithmetic error raises
        StepError as :meth:`step` does, with the samples taken so far as its
        ``result``. precision="double" as for :meth:`step`; the result then
        names it (``precision``, ``vector_target``)."""
        formula, integrator = self._choices(formula, integrator)
        if _precision(precision) == "double":
            _threads(threads)
            positions, steps, t, quantities, failure = self._w.run_double(
                _steps_or_until(n, until), _formula(formula), _count(every, "every", 1), _until(until),
                _integrator(integrator), _tolerance(tolerance))
            result = RunResult(positions, steps, t, **quantities, precision="double",
                               vector_target=_core.World.double_target())
        else:
            positions, steps, t, quantities, failure = self._w.run(
                _steps_or_until(n, until), _formula(formula), _count(every, "every", 1), _threads(threads),
                _integrator(integrator), _tolerance(tolerance), _until(until))
            result = RunResult(positions, steps, t, **quantities)
        if failure is not None:
            error = step_error(failure)
            error.result = result
            raise error
        return result

    def _choices(self, formula, integrator) -> tuple:
        return (self._formula if formula is _OWN else formula,
                self._integrator if integrator is _OWN else integrator)

    def reverse(self) -> "World":
        """Negates every live velocity: run on as many steps, a
        time-reversible integrator (leapfrog, yoshida4) comes back to where
        it started. Returns the world."""
        self._w.reverse()
        return self

    @property
    def rejected_steps(self) -> int:
        """adaptive's tries rejected (each 11 law evaluations) since the
        integrator or its tolerance last changed for this world; 0 under the
        fixed-step integrators."""
        return self._w.rejected_steps

    @property
    def t(self) -> np.longdouble:
        """The simulated time: the sizes of the steps made since the world
        was made or read, added up."""
        return self._w.t

    # --- pictures ------------------------------------------------------------

    def picture(self, width: int = 596, height: int = 203, numbers: bool = False,
                trails: Optional[int] = None, formula: str = _OWN):
        """The runner's picture of the world: (PNG bytes, RGB array of shape
        (height, width, 3), uint8). Drawn by ``corvanta-run`` as the window
        draws (scale 120, zero angles, centred, black background), the live
        pondons lime; numbers writes the slot numbers beside them. trails: a
        number of steps under ``formula`` whose paths are drawn beneath, in a
        view that holds them all (the world itself is not stepped); left
        out, the world's own :attr:`formula`."""
        from .picture import draw
        return draw(self, width, height, numbers, trails, self._choices(formula, _OWN)[0])

    def _repr_png_(self) -> bytes:
        return self.picture()[0]

    def __repr__(self) -> str:
        live = int(self.live.sum())
        return (f"<corvanta.World {live} live, dt={float(self.dt):g}, "
                f"annihilation {'on' if self.annihilation else 'off'}, {self._formula}, {self._integrator}>")


def _unpickled(data: bytes, formula: str, integrator: str) -> World:
    """A pickled world: its record, its formula and its integrator."""
    world = World.from_bytes(data)
    world.formula, world.integrator = formula, integrator
    return world


def _core_property(name: str, note: str = "") -> property:
    """The World property of the core's array or number `name`: a copy on
    reading; assigning sets the whole of it, checked by the core."""
    def get(self):
        return getattr(self._w, name)

    def put(self, value) -> None:
        setattr(self._w, name, value)

    doc = getattr(_core.World, name).__doc__
    return property(get, put, doc=doc + note)


_READ_ONLY = """

A read-only copy (``flags.writeable`` is False): to change it, change a
copy of it and assign the whole array, ``p = w.pos.copy(); p[0, 0] = 1;
w.pos = p``. Any array of the shape is taken (numpy's own or a nested
list); a masked array is refused."""

for _name in _core.World.ARRAYS:
    setattr(World, _name, _core_property(_name, _READ_ONLY))
for _name in _core.World.VALUES:
    setattr(World, _name, _core_property(_name))
del _name
