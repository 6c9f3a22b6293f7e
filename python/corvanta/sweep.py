"""python3 -m corvanta.sweep SWEEP.toml --out results.csv [--scheduler tcp://HOST:8786]

Runs the sweep a small TOML file describes and writes its table as CSV:

    worlds = ["examples/*.zel", "mine/ring.zel"]   # paths or globs, from the file's folder
    formulas = ["E", "SE"]                          # default ["E"]
    dts = [0.0001, "2.5e-5"]                        # optional: each world's own without it
    steps = 1000                                    # default 1000

Time steps are read from their text as the runner reads --dt (80 bits, not
through a double). Ctrl+C stops the sweep and writes the rows already done.
"""

from __future__ import annotations

import argparse
import csv
import glob
import os
import re
import sys
import tempfile
import tomllib
from typing import Any, Optional

import numpy as np

from . import _sweep
from .world import FORMULAS

KEYS = ("worlds", "formulas", "dts", "steps")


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
    if isinstance(steps, bool) or not isinstance(steps, int) or steps < 0:
        raise fail("steps", "expected a whole number, 0 or more")
    return {"worlds": worlds, "formulas": formulas, "dts": dts, "steps": steps}


def _cell(value) -> str:
    if value is None:
        return ""
    if isinstance(value, np.floating):
        return str(value)
    if isinstance(value, bytes):
        return value.hex()
    return str(value)


def write_csv(path: str, rows: list[dict]) -> None:
    """The table whole to a temporary file beside `path`, then renamed over it,
    so a failed write leaves the old table."""
    rows = sorted(rows, key=lambda r: r["run"])
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(prefix=".corvanta-sweep-", suffix=".csv", dir=folder)
    try:
        with os.fdopen(fd, "w", newline="", encoding="utf-8") as f:
            writer = csv.writer(f)
            writer.writerow(_sweep.COLUMNS)
            for row in rows:
                writer.writerow([_cell(row.get(c)) for c in _sweep.COLUMNS])
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temporary, 0o666 & ~_umask())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def _umask() -> int:
    mask = os.umask(0)
    os.umask(mask)
    return mask


def main(argv: Optional[list[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m corvanta.sweep",
                                     description="Runs a sweep described by a TOML file.")
    parser.add_argument("sweep", help="the TOML file (worlds, formulas, dts, steps)")
    parser.add_argument("--out", required=True, help="the CSV table to write")
    parser.add_argument("--worlds", metavar="DIR",
                        help="save every final world into DIR (the table names them); "
                             "without it the table holds their bytes in hex")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a Dask scheduler (tcp://HOST:8786); without it, this machine's cores")
    parser.add_argument("--workers", type=int, help="local runs at once (default: one per core)")
    parser.add_argument("-q", "--quiet", action="store_true", help="no progress bar")
    args = parser.parse_args(argv)
    try:
        plan = read_sweep_file(args.sweep)
        tasks = _sweep.make_tasks(plan["worlds"], plan["formulas"], plan["dts"], plan["steps"],
                                  args.worlds)
    except (ValueError, OSError) as e:
        print(f"corvanta.sweep: {e}", file=sys.stderr)
        return 2
    client = None
    if args.scheduler:
        from dask.distributed import Client

        try:
            client = Client(args.scheduler, timeout=30)
        except OSError as e:
            print(f"corvanta.sweep: cannot reach the scheduler {args.scheduler}: {e}", file=sys.stderr)
            return 2
    rows: list[dict] = []
    code = 0
    bar = None
    if not args.quiet:
        from tqdm import tqdm

        bar = tqdm(total=len(tasks), unit="run", file=sys.stderr)
    try:
        for row in _sweep.iter_rows(tasks, client, args.workers):
            rows.append(row)
            if bar is not None:
                bar.update(1)
    except KeyboardInterrupt:
        code = 130
    finally:
        if bar is not None:
            bar.close()
        write_csv(args.out, rows)
        if client is not None:
            client.close()
    failed = sum(1 for r in rows if r["error"])
    print(f"corvanta.sweep: {len(rows)} of {len(tasks)} runs written to {args.out}"
          f"{f', {failed} ended by an arithmetic error' if failed else ''}"
          f"{' (stopped by Ctrl+C)' if code == 130 else ''}", file=sys.stderr)
    return code


if __name__ == "__main__":
    sys.exit(main())
