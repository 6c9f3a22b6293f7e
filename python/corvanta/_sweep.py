"""Sweeps: many independent runs, every combination of worlds, formulas and
time steps, on the local machine's cores or on a Dask cluster."""

from __future__ import annotations

import os
import sys
import threading
import time
import uuid
from concurrent.futures import FIRST_COMPLETED, ThreadPoolExecutor, wait
from dataclasses import dataclass
from typing import Any, Iterable, Iterator, Mapping, Optional, Sequence, Union

import numpy as np

from . import _core
from .errors import StepError
from .world import FORMULAS, INTEGRATORS, MOST_STEPS, PRECISIONS, PathLike, World

#: The columns of a sweep's table, in order.
COLUMNS = ("run", "world", "formula", "integrator", "precision", "dt", "steps", "steps_done", "error", "error_step",
           "error_pondons", "live", "spread", "smallest_distance", "velocity_squares", "final")

#: The columns that hold np.longdouble values.
EXACT_COLUMNS = ("dt", "spread", "smallest_distance", "velocity_squares")


@dataclass(frozen=True)
class Task:
    """One run of a sweep, as it travels to a worker (pickled)."""

    run: int
    world: str           # the name the table gives it
    data: bytes          # the configuration record
    formula: str
    dt: Optional[np.longdouble]  # None: the world's own
    steps: int
    out_dir: Optional[str]       # where the caller saves the final world as its row comes in, or None
    integrator: str = "euler"    # as the programs print it
    precision: str = "extended"  # or "double"


def real(value: Union[str, float, int, np.floating]) -> np.longdouble:
    """A number as np.longdouble; a text is read by the core as the runner
    reads --dt, so "0.0001" is the nearest 80-bit value, not a double's."""
    if isinstance(value, str):
        return _core.text_to_real(value)[0]
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise TypeError(f"a time step is a number or its text, not {type(value).__name__}")
    return np.longdouble(value)


class Stopped(Exception):
    """A run ended between two steps by the sweep's stop flag: no row."""


#: How long a run goes between two looks at the stop flag (seconds).
STOP_CHECK_SECONDS = 0.05


def _advance(world: World, task: Task, stop) -> Optional[StepError]:
    """task.steps steps in pieces, the stop flag looked at between two pieces
    (about every STOP_CHECK_SECONDS); a piece is the same steps one call would
    make, so the bits are those of one call. The StepError names the step
    counted from the run's start."""
    done = 0
    piece = 256
    while done < task.steps:
        n = min(piece, task.steps - done)
        began = time.monotonic()
        try:
            world.step(n, task.formula, threads=1, integrator=task.integrator, precision=task.precision)
        except StepError as e:
            step = done + e.step
            text = str(e).split(": ", 1)[1] if str(e).startswith("step ") else str(e)
            return StepError(f"step {step}: {text}", step, e.pondons)
        done += n
        if stop is not None and done < task.steps and stop.is_set():
            raise Stopped
        took = time.monotonic() - began
        piece = max(16, min(1 << 20, int(piece * STOP_CHECK_SECONDS / took) if took > 0 else piece * 2))
    return None


def run_task(task: Task, stop=None) -> dict:
    """Runs one task on one thread and gives its row of the table. stop: a
    flag (anything with is_set()) that ends the run between two steps by
    raising Stopped."""
    world = World.from_bytes(task.data)
    if task.dt is not None:
        world.dt = task.dt
    row: dict[str, Any] = {"run": task.run, "world": task.world, "formula": task.formula,
                           "integrator": task.integrator, "precision": task.precision, "dt": world.dt, "steps": task.steps, "steps_done": task.steps,
                           "error": None, "error_step": None, "error_pondons": None}
    e = _advance(world, task, stop)
    if e is not None:
        row.update(steps_done=e.step - 1, error=str(e), error_step=e.step,
                   error_pondons=None if e.pondons is None else f"{e.pondons[0]} {e.pondons[1]}")
    measured = world.run(0)
    row.update(live=int(world.live.sum()), spread=measured.spread[0],
               smallest_distance=measured.smallest_distance[0],
               velocity_squares=measured.velocity_squares[0])
    row["final"] = world.to_bytes()
    return row


def save_final(row: dict, folder: Optional[str]) -> Optional[str]:
    """Saves a row's final world (its bytes) into folder by the core's safe
    write, where the sweep runs (a cluster's workers need no shared folder),
    and gives the path the table names; None with no folder. Raises OSError
    naming the file."""
    if folder is None:
        return None
    path = os.path.join(folder, run_world_name(row["run"]))
    World.from_bytes(row["final"]).save(path)
    return path


def run_world_name(run: int) -> str:
    """The name of a run's final world in the worlds folder."""
    return f"run-{run:06d}.zel"


class ClusterStop:
    """The stop flag of a sweep on a Dask cluster: a ``distributed.Event``
    the client sets and the tasks read (looked at most every quarter second,
    as each look asks the scheduler)."""

    def __init__(self, name: str):
        self.name = name
        self._event = None
        self._looked = 0.0
        self._set = False

    def __getstate__(self):
        return {"name": self.name}

    def __setstate__(self, state):
        self.__init__(state["name"])

    def is_set(self) -> bool:
        now = time.monotonic()
        if self._set or now - self._looked < 0.25:
            return self._set
        self._looked = now
        try:
            if self._event is None:
                from distributed import Event

                self._event = Event(self.name)
            self._set = bool(self._event.is_set())
        except Exception:  # the scheduler gone: the task is lost anyway
            self._set = False
        return self._set


def run_cluster_task(task: Task, stop: ClusterStop) -> Optional[dict]:
    """run_task on a worker: None when the sweep's stop ended it."""
    try:
        return run_task(task, stop)
    except Stopped:
        return None


def _named_worlds(worlds) -> list[tuple[str, bytes]]:
    if isinstance(worlds, (World, str, bytes, os.PathLike)):
        worlds = [worlds]
    if isinstance(worlds, Mapping):
        items = [(str(name), w) for name, w in worlds.items()]
    else:
        items = []
        for i, w in enumerate(worlds):
            name = os.fsdecode(w) if isinstance(w, (str, bytes, os.PathLike)) else f"world {i + 1}"
            items.append((name, w))
    named = []
    for name, w in items:
        if isinstance(w, (str, bytes, os.PathLike)):
            w = World.load(w)
        if not isinstance(w, World):
            raise TypeError(f"a sweep's world is a World or a path, not {type(w).__name__}")
        named.append((name, w.to_bytes()))
    if not named:
        raise ValueError("a sweep needs at least one world")
    return named


def _names(values, what: str, known: Sequence[str]) -> list[str]:
    """Names of a sweep's dimension, taken in any case and given as the
    programs print them; an unknown one is a ValueError naming it."""
    if isinstance(values, str):
        values = [values]
    names = []
    for value in values:
        match = [k for k in known if isinstance(value, str) and value.lower() == k.lower()]
        if not match:
            raise ValueError(f"{what} {value!r}: expected one of {', '.join(known)}")
        names.append(match[0])
    if not names:
        raise ValueError(f"a sweep needs at least one {what}")
    return names


def make_tasks(worlds, formulas: Sequence[str] = ("E",), dts: Optional[Sequence] = None,
               steps: int = 1000, out_dir: Optional[PathLike] = None,
               integrators: Sequence[str] = ("euler",), precisions: Sequence[str] = ("extended",)) -> list[Task]:
    """Every combination of the worlds, formulas, integrators, precisions and
    time steps, in that order (worlds outermost), numbered from 0."""
    if isinstance(formulas, str):
        formulas = [formulas]
    known = {f.upper(): f for f in FORMULAS}
    for f in formulas:
        if not isinstance(f, str) or f.upper() not in known:
            raise ValueError(f"unknown formula {f!r}: one of {', '.join(FORMULAS)}")
    formulas = [known[f.upper()] for f in formulas]
    if not formulas:
        raise ValueError("a sweep needs at least one formula")
    if isinstance(steps, bool) or not isinstance(steps, (int, np.integer)) or not 0 <= steps <= MOST_STEPS:
        raise ValueError(f"steps must be a whole number, 0 to {MOST_STEPS}, not {steps!r}")
    integrators = _names(integrators, "integrator", INTEGRATORS)
    precisions = _names(precisions, "precision", PRECISIONS)
    dt_values: list[Optional[np.longdouble]] = [None] if dts is None else [real(d) for d in dts]
    if not dt_values:
        raise ValueError("dts is None (each world's own) or at least one time step")
    folder = None if out_dir is None else os.fsdecode(out_dir)
    if folder is not None:
        os.makedirs(folder, exist_ok=True)
    tasks = []
    for name, data in _named_worlds(worlds):
        for formula in formulas:
            for integrator in integrators:
                for precision in precisions:
                    for dt in dt_values:
                        tasks.append(Task(len(tasks), name, data, formula, dt, int(steps), folder, integrator,
                                          precision))
    return tasks


def local_workers() -> int:
    """The cores this process may run on (its affinity), one run each."""
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except AttributeError:
        return max(1, os.cpu_count() or 1)


def _local_rows(tasks: list[Task], workers: int, stop: threading.Event) -> Iterator[dict]:
    # Threads: each run is one call into the core with the GIL released, so
    # the runs go on side by side without a process's start-up and pickling
    # (docs/performance.md has the figures of both ways).
    def one(task: Task) -> Optional[dict]:
        try:
            return run_task(task, stop)
        except Stopped:
            return None

    with ThreadPoolExecutor(max_workers=workers, thread_name_prefix="corvanta-sweep") as pool:
        pending = set()
        queue = iter(tasks)
        try:
            for task in queue:
                pending.add(pool.submit(one, task))
                if len(pending) >= 2 * workers:
                    break
            while pending:
                # A timeout, so that a stop set by a signal handler is seen
                # even while no run ends.
                done, pending = wait(pending, timeout=0.2, return_when=FIRST_COMPLETED)
                for future in done:
                    row = future.result()
                    if row is not None:
                        yield row
                    if not stop.is_set():
                        nxt = next(queue, None)
                        if nxt is not None:
                            pending.add(pool.submit(one, nxt))
                if stop.is_set():
                    # The runs not started never start; the running ones end
                    # at their next look at the flag, and those that ended
                    # whole still give their rows.
                    for future in pending:
                        future.cancel()
                    for future in pending:
                        if not future.cancelled():
                            row = future.result()
                            if row is not None:
                                yield row
                    pending = set()
        finally:
            stop.set()  # a caller that stopped early (Ctrl+C): the runs end too
            for future in pending:
                future.cancel()


class NoWorkers(RuntimeError):
    """The cluster had no worker for longer than the sweep waits."""


def _dask_rows(tasks: list[Task], client, stop: threading.Event,
               wait_workers: Optional[float]) -> Iterator[dict]:
    from distributed import Event
    from distributed import wait as wait_futures

    name = f"corvanta-sweep-stop-{uuid.uuid4().hex}"
    event = Event(name, client=client)
    flag = ClusterStop(name)
    futures = client.map(run_cluster_task, tasks, stop=flag, pure=False)
    pending = set(futures)
    seen: set[int] = set()
    looked = time.monotonic()
    alone_since: Optional[float] = None
    try:
        while pending and not stop.is_set():
            if wait_workers is not None and time.monotonic() - looked >= 1:
                # Every worker gone: the runs would wait for ever.
                looked = time.monotonic()
                if client.nthreads():
                    alone_since = None
                elif alone_since is None:
                    alone_since = looked
                elif looked - alone_since >= wait_workers:
                    raise NoWorkers(f"the scheduler has had no worker for {looked - alone_since:.1f} s "
                                    "(--wait-workers)")
            try:
                with client.as_current():  # the client given, not Dask's default one
                    done, pending = wait_futures(pending, timeout=0.2, return_when="FIRST_COMPLETED")
            except TimeoutError:
                continue
            pending = set(pending)
            for future in done:
                row = future.result()  # a task's own failure (KilledWorker) ends the sweep
                # A run that Dask ran again after losing a worker gives the
                # same row; the table holds it once.
                if row is not None and row["run"] not in seen:
                    seen.add(row["run"])
                    yield row
        if stop.is_set():
            event.set()
            for future in list(pending):
                if future.status == "finished":
                    row = future.result()
                    if row is not None and row["run"] not in seen:
                        seen.add(row["run"])
                        yield row
    finally:
        if pending:
            event.set()
            client.cancel(list(pending))


def iter_rows(tasks: list[Task], client=None, workers: Optional[int] = None,
              stop: Optional[threading.Event] = None,
              wait_workers: Optional[float] = None) -> Iterator[dict]:
    """The rows of the tasks as they are done (in no fixed order). Once stop
    is set, the running runs end between two steps, those not started never
    start, and the rows of the runs that ended whole still come. On a
    cluster, wait_workers: the seconds it may be without a worker before
    NoWorkers is raised (None: for ever)."""
    stop = stop if stop is not None else threading.Event()
    if client is None:
        return _local_rows(tasks, workers or local_workers(), stop)
    return _dask_rows(tasks, client, stop, wait_workers)


class FinalWorld(World):
    """A run's final world in a sweep's table: a World in every way, under
    the run's formula and integrator, that prints short (``<World 12
    live>``) so the table prints readably."""

    def __repr__(self) -> str:
        return f"<World {int(self.live.sum())} live>"


def table(rows: Iterable[dict]):
    """The rows as a pandas DataFrame in run order with COLUMNS."""
    import pandas as pd

    rows = sorted(rows, key=lambda r: r["run"])
    # The 80-bit columns stay columns of np.longdouble objects: pandas would
    # take them through double on the way to a float128 column.
    # error_step is an integer column with gaps (pd.NA) where no error was.
    def dtype(column: str):
        return object if column in EXACT_COLUMNS else "Int64" if column == "error_step" else None

    def value(row: dict, column: str):
        # The final world as a World, not 3912 bytes: the table prints readably.
        if column == "final" and isinstance(row[column], bytes):
            final = FinalWorld.from_bytes(row[column])
            final.formula, final.integrator = row["formula"], row["integrator"]
            return final
        return row[column]

    return pd.DataFrame({c: pd.Series([value(r, c) for r in rows], dtype=dtype(c)) for c in COLUMNS},
                        columns=list(COLUMNS))


def sweep(worlds: Union[World, PathLike, Sequence[Union[World, PathLike]], Mapping[str, World]],
          formulas: Sequence[str] = ("E",), dts: Optional[Sequence[Union[float, str]]] = None,
          steps: int = 1000, client=None, progress: bool = True,
          workers: Optional[int] = None, out_dir: Optional[PathLike] = None,
          integrators: Sequence[str] = ("euler",), precisions: Sequence[str] = ("extended",)):
    """Runs every combination of worlds × formulas × integrators ×
    precisions × dts for `steps` steps,
    each run independent and on one thread, and gives a pandas DataFrame with
    one row a run (in the order of the combinations).

    worlds: a World or a .zel path, a sequence of them, or a mapping of names
    to worlds. dts: time steps that replace each world's own (numbers, or texts
    read as the runner reads --dt), or None for each world's own.

    client=None runs on this machine, one run per core it may use (`workers`
    to choose how many); a ``dask.distributed.Client`` spreads the runs over
    its cluster's workers. progress shows a tqdm bar on standard error.

    integrators: "euler" (the program's own step), "leapfrog", "yoshida4",
    "adaptive" (at its default tolerance); precisions: "extended" (80 bits)
    or "double" (the exploration path): each a dimension of the sweep, named
    in its row.

    Columns: run, world, formula, integrator, precision, dt (np.longdouble),
    steps, steps_done, error
    (the runner's message, None when all steps ran), error_step,
    error_pondons ("3 7"), live, spread, smallest_distance, velocity_squares
    (the Plot page's quantities at the end, np.longdouble), final (the final
    World, under the run's formula and integrator, which prints as
    ``<World 12 live>``, or with out_dir the path it was saved to). A run that
    fails is a row with its error; the sweep goes on. Ctrl+C (or a
    KeyboardInterrupt) ends the running runs between two steps, here and on a
    cluster, and never starts the others.
    """
    tasks = make_tasks(worlds, formulas, dts, steps, out_dir, integrators, precisions)
    folder = tasks[0].out_dir if tasks else None  # the same for every task
    rows = []
    bar = None
    if progress:
        from tqdm import tqdm

        bar = tqdm(total=len(tasks), unit="run", file=sys.stderr)
    try:
        for row in iter_rows(tasks, client, workers):
            if folder is not None:
                row["final"] = save_final(row, folder)
            rows.append(row)
            if bar is not None:
                bar.update(1)
    finally:
        if bar is not None:
            bar.close()
    return table(rows)
