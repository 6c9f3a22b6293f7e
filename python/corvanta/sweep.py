"""python3 -m corvanta.sweep SWEEP.toml --out results.csv [--scheduler tcp://HOST:8786]

Runs the sweep a small TOML file describes and writes its table as CSV:

    worlds = ["examples/*.zel", "mine/ring.zel"]   # paths or globs, from the file's folder
    formulas = ["E", "SE"]                          # default ["E"]
    integrators = ["euler", "leapfrog"]             # default ["euler"]; also yoshida4, adaptive
    precisions = ["extended", "double"]             # default ["extended"] (80 bits)
    dts = [0.0001, "2.5e-5"]                        # optional: each world's own without it
    steps = 1000                                    # default 1000

Time steps are read from their text as the runner reads --dt (80 bits, not
through a double). Every final world is saved as a .zel file, and the
table's final column gives its path: in a folder beside the table, named as
it is without ".csv" and with "-worlds" (results.csv: results-worlds/
run-000000.zel, ...), or in --worlds DIR. --no-final keeps none and leaves
the column empty, as it is for a table that goes to a device, a pipe or a
socket without --worlds (there is no place beside it). The worlds are
written here, as their rows come in, also from a cluster's workers.

The table goes through the core's safe write, as the runner's outputs do: a
regular file is replaced whole by rename (or written in place where a rename
would not keep what it is: other hard links, an owner), a link is followed,
a device, a pipe or a socket is written directly. The output is opened before
the first run, so a target that cannot be written ends the command at once;
an output that names an input world, the sweep file or another output is
refused then too (exit 2).

Rows are kept as their runs end in a journal beside the output (its name and
".journal"; for a device, a pipe or a socket, that name in the current
folder). The table is written at the end in run order and the journal is
removed; where the sweep did not end whole (a stop, a failed write) the
journal stays, and --resume runs only the rows it does not hold.

Ctrl+C, SIGTERM and SIGHUP end the running runs between two steps, write
every row done, and exit with 130, 143 and 129.
"""

from __future__ import annotations

import argparse
import csv
import dataclasses
import fcntl
import glob
import hashlib
import io
import json
import os
import re
import signal
import stat
import sys
import threading
import time
import tomllib
from typing import Any, Iterable, Optional

import numpy as np

from . import _core, _sweep
from .world import FORMULAS, INTEGRATORS, MOST_STEPS, PRECISIONS

KEYS = ("worlds", "formulas", "integrators", "precisions", "dts", "steps")


class SweepFileError(ValueError):
    """A sweep file that cannot be used: the message names the file, the
    line and what was expected."""


class _Text(str):
    """A TOML float kept as its text, so it is read in 80 bits."""


def _line_of(text: str, key: str) -> Optional[int]:
    for number, line in enumerate(text.splitlines(), 1):
        if re.match(rf"\s*{re.escape(key)}\s*=", line):
            return number
    return None


def read_sweep_file(path: str) -> dict[str, Any]:
    """The sweep a TOML file describes: worlds (paths, globs expanded in
    order), formulas, dts and steps. Raises SweepFileError."""
    try:
        with open(path, "rb") as f:
            raw = f.read(1 << 20)
    except OSError as e:
        raise SweepFileError(f"{path}: {e.strerror}") from None
    try:
        text = raw.decode("utf-8")
        data = tomllib.loads(text, parse_float=_Text)
    except UnicodeDecodeError as e:
        raise SweepFileError(f"{path}: not UTF-8 text (byte {e.start})") from None
    except tomllib.TOMLDecodeError as e:
        raise SweepFileError(f"{path}: {e}") from None

    def fail(key: str, expected: str) -> SweepFileError:
        line = _line_of(text, key)
        where = f"{path}:{line}" if line else path
        return SweepFileError(f"{where}: {key}: {expected}")

    for key in data:
        if key not in KEYS:
            raise fail(key, f"unknown key (expected one of {', '.join(KEYS)})")
    if "worlds" not in data:
        raise SweepFileError(f"{path}: worlds: missing (a list of .zel paths or globs)")
    patterns = data["worlds"]
    if isinstance(patterns, str):
        patterns = [patterns]
    if not isinstance(patterns, list) or not patterns or not all(isinstance(p, str) for p in patterns):
        raise fail("worlds", "expected a list of .zel paths or globs")
    base = os.path.dirname(os.path.abspath(path))
    worlds = []
    for pattern in patterns:
        full = os.path.join(base, os.path.expanduser(pattern))
        if glob.has_magic(pattern):
            found = sorted(glob.glob(full))
            if not found:
                raise fail("worlds", f"'{pattern}' matches no file")
            worlds += found
        else:
            if not os.path.isfile(full):
                raise fail("worlds", f"'{pattern}' is not a file")
            worlds.append(full)
    formulas = data.get("formulas", ["E"])
    if isinstance(formulas, str):
        formulas = [formulas]
    known = {f.upper() for f in FORMULAS}
    if (not isinstance(formulas, list) or not formulas
            or not all(isinstance(f, str) and f.upper() in known for f in formulas)):
        raise fail("formulas", f"expected a list of {', '.join(FORMULAS)}")
    dts = data.get("dts")
    if dts is not None:
        if not isinstance(dts, list):
            dts = [dts]
        if not dts or not all(isinstance(d, (int, str)) and not isinstance(d, bool) for d in dts):
            raise fail("dts", "expected a list of numbers (or their texts)")
        try:
            dts = [_sweep.real(d if isinstance(d, str) else str(d)) for d in dts]
        except ValueError as e:
            raise fail("dts", str(e)) from None
    steps = data.get("steps", 1000)
    if isinstance(steps, bool) or not isinstance(steps, int) or not 0 <= steps <= MOST_STEPS:
        raise fail("steps", f"expected a whole number, 0 to {MOST_STEPS}")
    chosen = {}
    for key, known, default in (("integrators", INTEGRATORS, "euler"), ("precisions", PRECISIONS, "extended")):
        values = data.get(key, [default])
        if isinstance(values, str):
            values = [values]
        if (not isinstance(values, list) or not values
                or not all(isinstance(v, str) and v.lower() in known for v in values)):
            raise fail(key, f"expected a list of {', '.join(known)}")
        chosen[key] = [v.lower() for v in values]
    return {"worlds": worlds, "formulas": formulas, "dts": dts, "steps": steps, **chosen}


def _cell(value) -> str:
    if value is None:
        return ""
    if isinstance(value, bytes):
        raise TypeError("a final world goes into the table as its path, not its bytes")
    return str(value)


def cells(row: dict) -> list[str]:
    """A row as the texts of its table's cells, in COLUMNS order."""
    return [_cell(row.get(c)) for c in _sweep.COLUMNS]


def table_bytes(rows: Iterable[list[str]]) -> Iterable[bytes]:
    """The CSV table of rows of cells (header first, then run order), in
    pieces of about a megabyte."""
    ordered = sorted(rows, key=lambda r: int(r[0]))
    text = io.StringIO()
    writer = csv.writer(text)
    writer.writerow(_sweep.COLUMNS)
    for row in ordered:
        writer.writerow(row)
        if text.tell() >= 1 << 20:
            yield text.getvalue().encode("utf-8")
            text.seek(0)
            text.truncate()
    yield text.getvalue().encode("utf-8")


def write_csv(path: str, rows: list[dict]) -> None:
    """The table through the core's safe write (the runner's way: a rename,
    a write in place, or a device written directly). Raises OSError naming
    the path."""
    out = _core.SafeOutput(os.fsencode(path))
    try:
        for piece in table_bytes(cells(r) for r in rows):
            out.append(piece)
        out.commit()
    finally:
        out.discard()


EXIT_WRITE_FAILED = 1
EXIT_USAGE = 2

#: The signals that stop a sweep, and the exit codes they give.
STOP_SIGNALS = {signal.SIGINT: ("Ctrl+C", 130), signal.SIGTERM: ("SIGTERM", 143),
                signal.SIGHUP: ("SIGHUP", 129)}


class UsageError(Exception):
    """A sweep refused before any run: exit 2 with the message."""


# ---------------------------------------------------------------- the files

def _place(path: str) -> tuple:
    return tuple(_core.file_place(os.fsencode(path)))


def find_clash(sweep_file: str, worlds: list[str], out: str, journal: str,
               worlds_dir: Optional[str], runs: int) -> Optional[str]:
    """The message for the first output that would land on an input (the
    sweep file, an input world) or on another output, or None. Names are
    compared by the file they stand for (device and inode where it exists,
    else where it would be made)."""
    seen: dict[tuple, str] = {}
    for path in [sweep_file, *worlds]:
        what = "the sweep file" if path == sweep_file else "the input world"
        seen.setdefault(_place(path), f"{what} {path}")
    outputs = [(f"--out {out}", out), (f"the journal {journal}", journal)]
    if worlds_dir is not None:
        outputs.append((f"the final worlds' folder {worlds_dir}", worlds_dir))
        outputs += [(f"the final world of run {run}, {os.path.join(worlds_dir, _sweep.run_world_name(run))},",
                     os.path.join(worlds_dir, _sweep.run_world_name(run))) for run in range(runs)]
    for what, path in outputs:
        place = _place(path)
        if place in seen:
            return f"{what} would overwrite {seen[place]}"
        seen[place] = what.rstrip(",")
    return None


def _is_file_place(out: str) -> bool:
    """Whether the table goes to a regular file (or one yet to be made),
    not to a device, a pipe or a socket."""
    try:
        return stat.S_ISREG(os.stat(out).st_mode)
    except OSError:
        return True


def default_worlds_dir(out: str) -> Optional[str]:
    """Where the final worlds go without --worlds: beside the table, its
    name without ".csv" and with "-worlds"; None for a table that goes to a
    device, a pipe or a socket, beside which there is no place."""
    if not _is_file_place(out):
        return None
    stem = out[:-4] if out.lower().endswith(".csv") and os.path.basename(out)[:-4] else out
    return stem + "-worlds"


def journal_path(out: str) -> str:
    """Where the journal of the table `out` is kept: beside it, its name and
    ".journal"; for a device, a pipe or a socket, that name in the current
    folder (beside /dev/stdout there is no place for it)."""
    if _is_file_place(out):
        return out + ".journal"
    return os.path.basename(out.rstrip("/")) + ".journal"


def fingerprint(tasks: list[_sweep.Task]) -> str:
    """What a journal's rows are rows of: every task whole."""
    h = hashlib.sha256()
    h.update(json.dumps(_sweep.COLUMNS).encode())
    for t in tasks:
        dt = "own" if t.dt is None else np.longdouble(t.dt).tobytes()[:10].hex()
        h.update(json.dumps([t.run, t.world, hashlib.sha256(t.data).hexdigest(), t.formula, dt,
                             t.steps, t.out_dir, t.integrator, t.precision]).encode())
    return h.hexdigest()


class Journal:
    """The rows of a sweep as they end, one JSON line each after a header
    line that names the sweep; a last line cut short (the command killed
    mid-line) is dropped when read. A line {"table": "written"} at the end
    says every row it holds is in a table too."""

    WRITTEN = {"table": "written"}

    def __init__(self, path: str, sweep: str, runs: int):
        self.path = path
        self.sweep = sweep
        self.runs = runs
        self.fd = -1
        self.synced = time.monotonic()
        self.rows: dict[int, list[str]] = {}

    def _read(self) -> tuple[Optional[dict], dict[int, list[str]], bool, int]:
        """header, rows, whether it ends with WRITTEN, the length of its whole lines."""
        with open(self.path, "rb") as f:
            data = f.read()
        whole = data[:data.rfind(b"\n") + 1]
        lines = whole.split(b"\n")[:-1]
        header = None
        rows: dict[int, list[str]] = {}
        written = False
        for number, line in enumerate(lines, 1):
            try:
                value = json.loads(line)
            except ValueError:
                raise UsageError(f"the journal {self.path} is damaged at line {number}") from None
            if number == 1:
                header = value if isinstance(value, dict) else None
                continue
            written = value == self.WRITTEN
            if written:
                continue
            if (not isinstance(value, list) or len(value) != len(_sweep.COLUMNS)
                    or not all(isinstance(c, str) for c in value) or not value[0].isdigit()):
                raise UsageError(f"the journal {self.path} is damaged at line {number}")
            rows.setdefault(int(value[0]), value)
        return header, rows, written, len(whole)

    def open(self, resume: bool) -> dict[int, list[str]]:
        """Made new, or with resume the rows of the journal there (which must
        be this sweep's). Raises UsageError."""
        header_line = json.dumps({"journal": "corvanta.sweep", "sweep": self.sweep,
                                  "runs": self.runs}) + "\n"
        flags = os.O_WRONLY | os.O_CLOEXEC | os.O_NOFOLLOW
        try:
            try:
                self.fd = os.open(self.path, flags | os.O_CREAT | os.O_EXCL, 0o666)
                made = True
            except FileExistsError:
                self.fd = os.open(self.path, flags)
                made = False
            # One sweep at a time keeps a journal (and writes its table).
            try:
                fcntl.flock(self.fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                os.close(self.fd)
                self.fd = -1
                raise UsageError(f"the journal {self.path} is in use: another sweep is writing "
                                 "this table") from None
            if not made:
                header, rows, written, length = self._read()
                if resume:
                    if header is None or header.get("sweep") != self.sweep:
                        raise UsageError(f"the journal {self.path} is of another sweep (the file, the "
                                         "worlds or --worlds changed): remove it to run this one")
                    os.ftruncate(self.fd, length)  # a line cut short goes
                    os.lseek(self.fd, 0, os.SEEK_END)
                    self.rows = {run: row for run, row in rows.items() if run < self.runs}
                    return self.rows
                if not written and rows:
                    raise UsageError(f"the journal {self.path} holds {len(rows)} rows of a sweep that "
                                     "did not end and are in no table: --resume goes on with them "
                                     "(or remove the journal)")
                os.ftruncate(self.fd, 0)
            self._write(header_line)
        except OSError as e:
            raise UsageError(f"cannot keep the journal {self.path}: {e.strerror}") from None
        except UsageError:
            self.close()
            raise
        return self.rows

    def add(self, row: list[str]) -> None:
        """A row, on disk before the next; synced about every second."""
        self.rows.setdefault(int(row[0]), row)
        self._write(json.dumps(row) + "\n")
        if time.monotonic() - self.synced > 1:
            self.sync()

    def _write(self, line: str) -> None:
        data = memoryview(line.encode())
        while data:
            data = data[os.write(self.fd, data):]

    def sync(self) -> None:
        os.fsync(self.fd)
        self.synced = time.monotonic()

    def mark_written(self) -> None:
        self._write(json.dumps(self.WRITTEN) + "\n")
        self.sync()

    def close(self) -> None:
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1

    def remove(self) -> None:
        self.close()
        os.unlink(self.path)


# ---------------------------------------------------------------- the scheduler

def scheduler_address(text: str) -> str:
    """A scheduler's address as Dask takes it (tcp://HOST:PORT; a bare
    HOST:PORT is TCP). Raises ValueError saying what is wrong."""
    from distributed.comm import registry
    from distributed.comm.addressing import parse_address, parse_host_port

    expected = "expected tcp://HOST:PORT"
    if not text or any(c.isspace() for c in text):
        raise ValueError(f"'{text}' is not a scheduler address ({expected})")
    try:
        scheme, location = parse_address(text, strict=False)
    except ValueError:
        raise ValueError(f"'{text}' is not a scheduler address ({expected})") from None
    if scheme not in registry.backends or scheme == "inproc":
        raise ValueError(f"'{text}': no such way to reach a scheduler as '{scheme}://' ({expected})")
    try:
        host, port = parse_host_port(location, 8786)
    except ValueError:
        raise ValueError(f"'{text}': no host and port ({expected})") from None
    if not host or not isinstance(port, int) or not 0 < port < 65536:
        raise ValueError(f"'{text}': no host, or a port that is not 1 to 65535 ({expected})")
    return f"{scheme}://{location}"


def _seconds(value: str) -> float:
    try:
        seconds = float(value)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{value}' is not a number of seconds") from None
    if not 0 < seconds < 1e6:
        raise argparse.ArgumentTypeError(f"{value} seconds: more than 0 is needed")
    return seconds


def _time_text(seconds: float) -> str:
    return f"{seconds:.1f} s"


def connect(address: str, wait: float, stop: threading.Event):
    """A client of the scheduler with at least one worker, each wait at most
    `wait` seconds. Raises UsageError with the time it really waited."""
    from dask.distributed import Client

    began = time.monotonic()
    try:
        client = Client(address, timeout=wait, set_as_default=False)
    except Exception as e:  # OSError, or Dask's own for a scheduler that answers oddly
        took = time.monotonic() - began
        # Dask's text names the time it was given, not the time it took.
        reason = re.sub(r"\s*after \d+(\.\d+)?\s*s(econds?)?\b", "", str(e)).strip() or type(e).__name__
        raise UsageError(f"cannot reach the scheduler {address}: gave up after "
                         f"{_time_text(took)} ({reason})") from None
    began = time.monotonic()
    try:
        while not client.nthreads():
            if stop.is_set():
                break
            if time.monotonic() - began >= wait:
                raise UsageError(f"the scheduler {address} has no worker: none came in "
                                 f"{_time_text(time.monotonic() - began)} (--wait-workers)")
            time.sleep(0.1)
    except BaseException:
        client.close()
        raise
    return client


# ---------------------------------------------------------------- the command

class _Stop:
    """The first of the stop signals: its name and exit code; the runs'
    stop flag is set by it."""

    def __init__(self):
        self.flag = threading.Event()
        self.signum: Optional[int] = None

    def __call__(self, signum, frame):
        if self.signum is None:
            self.signum = signum
        self.flag.set()
        # Later ones are ignored by the system itself: a Python handler would
        # be set back to the default as the interpreter ends, and a Ctrl+C
        # pressed again then would kill the process after its table is
        # written, with no exit code of its own.
        for other in STOP_SIGNALS:
            signal.signal(other, signal.SIG_IGN)

    def install(self) -> None:
        for signum in STOP_SIGNALS:
            signal.signal(signum, self)

    @property
    def code(self) -> int:
        return STOP_SIGNALS[self.signum][1] if self.signum is not None else 0


def _say(text: str) -> None:
    print(f"corvanta.sweep: {text}", file=sys.stderr, flush=True)


def main(argv: Optional[list[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m corvanta.sweep",
                                     description="Runs a sweep described by a TOML file.")
    parser.add_argument("sweep", help="the TOML file (worlds, formulas, dts, steps)")
    parser.add_argument("--out", required=True,
                        help="the CSV table to write (its rows are kept in OUT.journal until it is)")
    parser.add_argument("--resume", action="store_true",
                        help="run only the rows the journal of an unfinished sweep does not hold")
    parser.add_argument("--worlds", metavar="DIR",
                        help="save every final world into DIR (the table names them); "
                             "without it into the folder OUT without .csv, and -worlds")
    parser.add_argument("--no-final", action="store_true",
                        help="save no final world: the table's final column is left empty")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a Dask scheduler (tcp://HOST:8786); without it, this machine's cores")
    parser.add_argument("--wait-workers", metavar="SECONDS", type=_seconds, default=30.0,
                        help="how long to wait for the scheduler to answer, and then for its "
                             "first worker (default 30)")
    parser.add_argument("--workers", type=int, help="local runs at once (default: one per core)")
    parser.add_argument("-q", "--quiet", action="store_true", help="no progress bar")
    args = parser.parse_args(argv)
    address = None
    if args.scheduler is not None:
        try:
            address = scheduler_address(args.scheduler)
        except ValueError as e:
            parser.error(f"--scheduler: {e}")
    if args.workers is not None and args.workers < 1:
        parser.error("--workers: 1 or more")
    if args.no_final and args.worlds is not None:
        parser.error("--no-final and --worlds: choose one")

    stop = _Stop()
    stop.install()
    out = None
    journal = None
    client = None
    try:
        plan = read_sweep_file(args.sweep)
        runs = (len(plan["worlds"]) * len(plan["formulas"]) * len(plan["integrators"]) * len(plan["precisions"])
                * len(plan["dts"] or [None]))
        journal = Journal(journal_path(args.out), "", runs)
        worlds_dir = None if args.no_final else args.worlds or default_worlds_dir(args.out)
        clash = find_clash(args.sweep, plan["worlds"], args.out, journal.path, worlds_dir, runs)
        if clash:
            raise UsageError(clash)
        try:
            out = _core.SafeOutput(os.fsencode(args.out))
        except OSError as e:
            raise UsageError(f"cannot write the table: {e}") from None
        # The workers send each final world back; it is saved here, where
        # the table is, before its row goes into the journal.
        tasks = _sweep.make_tasks(plan["worlds"], plan["formulas"], plan["dts"], plan["steps"],
                                  None, plan["integrators"], plan["precisions"])
        journal.sweep = fingerprint([dataclasses.replace(t, out_dir=worlds_dir) for t in tasks])
        held = journal.open(args.resume)
        if args.resume:
            _say(f"{len(held)} of {len(tasks)} rows from the journal {journal.path}; "
                 f"{len(tasks) - len(held)} to run")
        todo = [t for t in tasks if t.run not in held]
        if address is not None and todo and not stop.flag.is_set():
            client = connect(address, args.wait_workers, stop.flag)
        if worlds_dir is not None:
            try:
                os.makedirs(worlds_dir, exist_ok=True)
            except OSError as e:
                raise UsageError(f"cannot keep the final worlds in {worlds_dir}: {e.strerror}") from None
        elif not args.no_final:
            _say(f"{args.out} is not a file: the final worlds are not kept (--worlds DIR keeps them)")
    except (UsageError, ValueError, OSError) as e:
        _say(str(e))
        if out is not None:
            out.discard()
        if journal is not None and journal.fd >= 0:
            if journal.rows:
                journal.close()  # rows of before: kept for a --resume
            else:
                journal.remove()
        return EXIT_USAGE

    code = 0
    failure = None
    bar = None
    if not args.quiet:
        from tqdm import tqdm

        bar = tqdm(total=len(tasks), initial=len(held), unit="run", file=sys.stderr)
    try:
        if not stop.flag.is_set():
            for row in _sweep.iter_rows(todo, client, args.workers, stop.flag, args.wait_workers):
                row["final"] = _sweep.save_final(row, worlds_dir)
                journal.add(cells(row))
                if bar is not None:
                    bar.update(1)
    except Exception as e:  # a run that could not be done (its world not saved, a lost worker)
        failure = f"the sweep stopped: {e}" if isinstance(e, (OSError, _sweep.NoWorkers)) else \
            f"the sweep stopped: {type(e).__name__}: {e}"
        code = EXIT_WRITE_FAILED
    finally:
        if bar is not None:
            bar.close()
        if client is not None:
            client.close()
    if stop.signum is not None:
        code = stop.code
    done = len(journal.rows)
    whole = done == len(tasks)
    try:
        journal.sync()
        for piece in table_bytes(journal.rows.values()):
            out.append(piece)
        out.commit()
    except OSError as e:
        journal.close()
        out.discard()
        if failure:
            _say(failure)
        _say(f"the table could not be written: {e}. Its {done} rows of {len(tasks)} are kept in "
             f"the journal {journal.path}: --resume writes them once the table can be written")
        return EXIT_WRITE_FAILED
    if whole:
        journal.remove()
    else:
        journal.mark_written()
        journal.close()
    if failure:
        _say(failure)
    failed = sum(1 for r in journal.rows.values() if r[_sweep.COLUMNS.index("error")])
    said = f"{done} of {len(tasks)} runs written to {args.out}"
    if failed:
        said += f", {failed} ended by an arithmetic error"
    if stop.signum is not None:
        said = f"stopped by {STOP_SIGNALS[stop.signum][0]}: " + said
    if not whole:
        said += f"; --resume runs the other {len(tasks) - done} (the journal {journal.path} keeps the rows done)"
    _say(said)
    return code


if __name__ == "__main__":
    sys.exit(main())
