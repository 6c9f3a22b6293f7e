"""What the sweep command's tests share: a sweep file, the command, a child
with a private mount namespace and a tmpfs."""

from __future__ import annotations

import csv
import io
import json
import os
import shutil
import subprocess
import sys
import textwrap
import time
from pathlib import Path
from typing import Optional, Sequence

import pytest

from conftest import EXAMPLES, crowd

DEADLINE = 120  # seconds any one command may take; a hang fails the test instead of stalling it


def sweep_file(folder: Path, worlds: Sequence[str], formulas: Sequence[str] = ("E",),
               dts: Optional[Sequence[str]] = None, steps: int = 20, name: str = "sweep.toml") -> Path:
    """A TOML sweep file in folder; worlds relative to it."""
    lines = [f"worlds = {json.dumps(list(worlds))}", f"formulas = {json.dumps(list(formulas))}",
             f"steps = {steps}"]
    if dts is not None:
        lines.append(f"dts = {json.dumps(list(dts))}")
    path = folder / name
    path.write_text("\n".join(lines) + "\n")
    return path


def copy_example(folder: Path, name: str, as_name: Optional[str] = None) -> Path:
    target = folder / (as_name or name)
    shutil.copyfile(EXAMPLES / name, target)
    return target


def failing_world(path: Path) -> Path:
    """A world two of whose pondons share a place: every run of it ends at
    step 1 with an arithmetic error (a row at once)."""
    w = crowd(12)
    pos = w.pos.copy()
    pos[8] = pos[1]
    w.pos = pos
    w.save(path)
    return path


def worlds_read(table: bytes, base: Path) -> list[list[str]]:
    """A sweep table's rows with each final column (the path of a saved
    world, relative to base) replaced by that file's bytes in hex, so that
    tables whose worlds went into differently named folders compare."""
    rows = list(csv.reader(io.StringIO(table.decode("utf-8"), newline="")))
    final = rows[0].index("final")
    for row in rows[1:]:
        if row[final]:
            row[final] = (base / row[final]).read_bytes().hex()
    return rows


def wait_for_rows(journal: Path, child: subprocess.Popen, rows: int) -> int:
    """Waits until the sweep's journal holds `rows` rows (its lines after the
    header), the sweep has ended, or DEADLINE has passed; the rows it holds
    then."""
    deadline = time.monotonic() + DEADLINE
    while True:
        held = journal.read_text().count("\n") - 1 if journal.exists() else 0
        if held >= rows or child.poll() is not None or time.monotonic() >= deadline:
            return held
        time.sleep(0.02)


def command(*args) -> list[str]:
    return [sys.executable, "-m", "corvanta.sweep", *map(str, args)]


def run_sweep(*args, cwd: Optional[Path] = None, timeout: float = DEADLINE) -> subprocess.CompletedProcess:
    return subprocess.run(command(*args), capture_output=True, text=True, timeout=timeout, cwd=cwd,
                          stdin=subprocess.DEVNULL)


def in_private_tmpfs(folder: Path, body: str, size: str = "16m") -> dict:
    """Runs the Python code `body` in a child process that has its own mount
    namespace with a tmpfs of `size` at `folder` (its working folder), so
    that device nodes and full disks stay in it. The body has `D` (the
    folder), `sweep(*args)` (the command, run there), `worlds_read(table)`
    (as below, from the working folder) and sets `result`, a
    JSON value given back. Skips where a private mount is not allowed."""
    prelude = textwrap.dedent(f"""\
        import json, os, stat, subprocess, sys
        D = {str(folder)!r}
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size={size}", "corvanta-test", D], check=True)
        os.chdir(D)
        sys.path.insert(0, {str(Path(__file__).parent)!r})
        from pathlib import Path
        import sweep_support
        def worlds_read(table):
            return sweep_support.worlds_read(table, Path("."))
        def sweep(*args, **kw):
            done = subprocess.run([sys.executable, "-m", "corvanta.sweep", *map(str, args), "-q"],
                                  capture_output=True, text=True, timeout={DEADLINE}, **kw)
            return {{"code": done.returncode, "err": done.stderr}}
        """)
    code = prelude + textwrap.dedent(body) + "\nprint(json.dumps(result))\n"
    unshare = shutil.which("unshare")
    if unshare is None:
        pytest.skip("no unshare here")
    namespace = [unshare, "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        namespace.insert(1, "--map-root-user")
    probe = subprocess.run(namespace + ["mount", "-t", "tmpfs", "-o", "size=64k", "corvanta-probe", str(folder)],
                           capture_output=True, text=True, timeout=DEADLINE)
    if probe.returncode != 0:
        pytest.skip("a private mount namespace with a tmpfs is not allowed here: " + probe.stderr.strip()[-200:])
    done = subprocess.run(namespace + [sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=4 * DEADLINE, env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.strip().splitlines()[-1])
