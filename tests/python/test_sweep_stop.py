"""Stopping a sweep: the first Ctrl+C, SIGTERM or SIGHUP ends the running
runs between two steps and writes every row done."""

from __future__ import annotations

import csv
import signal
import subprocess
import threading
import time

import numpy as np
import pytest

import corvanta
from corvanta import _sweep
from sweep_support import DEADLINE, command, copy_example, failing_world, sweep_file, wait_for_rows

FOREVER = 10**12  # steps: days of running, so only a stop ends these runs


@pytest.mark.parametrize("signals, code, said", [
    ([signal.SIGINT], 130, "stopped by Ctrl+C"),
    ([signal.SIGTERM], 143, "stopped by SIGTERM"),
    ([signal.SIGHUP], 129, "stopped by SIGHUP"),
    ([signal.SIGINT, signal.SIGINT, signal.SIGINT], 130, "stopped by Ctrl+C"),
])
def test_a_stop_writes_every_row_done_and_exits_with_the_signals_code(tmp_path, signals, code, said):
    # Four runs end at once (their world fails at step 1); the next four
    # would run for days, two of them running when the signal comes.
    failing_world(tmp_path / "failing.zel")
    copy_example(tmp_path, "collapse.zel")
    sweep_file(tmp_path, ["failing.zel", "collapse.zel"], formulas=("E", "SE"), dts=["1e-5", "2e-5"],
               steps=FOREVER)
    child = subprocess.Popen(command("sweep.toml", "--out", "t.csv", "-q", "--workers", "2"),
                             cwd=tmp_path, stderr=subprocess.PIPE, text=True)
    try:
        journal = tmp_path / "t.csv.journal"
        wait_for_rows(journal, child, 4)
        assert child.poll() is None
        time.sleep(0.3)  # the long runs under way
        for signum in signals:
            child.send_signal(signum)
            time.sleep(0.02)
        _, err = child.communicate(timeout=DEADLINE)  # the running runs end, or this times out
    finally:
        child.kill()
        child.wait()
    assert child.returncode == code, err
    assert said in err and "4 of 8 runs written to t.csv" in err and "Traceback" not in err, err
    with open(tmp_path / "t.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    assert [r["run"] for r in rows] == ["0", "1", "2", "3"]
    assert all(r["error_step"] == "1" for r in rows)


def test_a_stopped_sweep_call_ends_its_running_runs():
    """The package's sweep: a stop flag set while runs are under way ends
    them between two steps; the rows of runs that ended whole still come."""
    world = corvanta.World.load(corvanta_examples() / "collapse.zel")
    # Runs of half a minute or so: a stop that did not end them would give
    # their rows (and not hang the test).
    tasks = _sweep.make_tasks([world], formulas=("E", "SE", "P", "SP"), steps=600_000)
    stop = threading.Event()
    timer = threading.Timer(0.5, stop.set)
    timer.start()
    rows = list(_sweep.iter_rows(tasks, workers=2, stop=stop))
    assert rows == [] and stop.is_set()


def corvanta_examples():
    from conftest import EXAMPLES

    return EXAMPLES


def meeting_pair() -> corvanta.World:
    """Two pondons without forces that meet exactly at step 1024 (steps and
    speeds are powers of two): step 1025 divides by zero."""
    w = corvanta.World.empty()
    pos, vel, live = np.zeros((48, 3)), np.zeros((48, 3)), np.zeros(48, dtype=bool)
    pos[9, 0], pos[10, 0], vel[9, 0], vel[10, 0] = -1, 1, 1, -1
    live[9] = live[10] = True
    w.pos, w.vel, w.live, w.dt = pos, vel, live, np.longdouble(2) ** -10
    return w


@pytest.mark.parametrize("world, formula, steps", [
    ("collapse", "SE", 5000),
    ("meeting pair", "E", 5000),  # fails in a later piece than the first
])
def test_a_run_in_pieces_gives_the_bits_of_one_call(world, formula, steps):
    """The stop flag is looked at between pieces of a run: the pieces give
    the same world, and the same failing step and message, as one call."""
    w = corvanta.World.load(corvanta_examples() / "collapse.zel") if world == "collapse" else meeting_pair()
    row = _sweep.run_task(_sweep.Task(0, world, w.to_bytes(), formula, None, steps, None), threading.Event())
    try:
        w.step(steps, formula, threads=1)
        assert row["error"] is None and row["steps_done"] == steps
    except corvanta.StepError as e:
        assert e.step > 256
        assert (row["error"], row["error_step"], row["steps_done"]) == (str(e), e.step, e.step - 1)
    assert row["final"] == w.to_bytes()
