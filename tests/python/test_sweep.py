"""Sweeps: local and on a Dask cluster the same table; failures are rows."""

from __future__ import annotations

import os
import re
import signal
import subprocess
import sys
import textwrap
import time
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

import corvanta
from corvanta import sweep as sweep_command  # noqa: F401 - the module runs below by -m
from conftest import EXAMPLES, crowd
from sweep_support import worlds_read

DEADLINE = 120  # seconds for a cluster's whole test


def failing_world() -> corvanta.World:
    w = crowd(12)
    pos = w.pos.copy()
    pos[8] = pos[1]
    w.pos = pos
    return w


def worlds():
    return {"ring": corvanta.World.load(EXAMPLES / "ring.zel"), "crowd": crowd(20),
            "failing": failing_world()}


def comparable(frame: pd.DataFrame) -> list:
    return [tuple(repr(v) if isinstance(v, np.floating) else v for v in row)
            for row in frame.itertuples(index=False)]


def test_sweep_rows_are_every_combination_and_their_runs():
    table = corvanta.sweep(worlds(), formulas=("E", "SP"), dts=(1e-4, "2e-4"), steps=50, progress=False)
    assert list(table.columns) == list(corvanta._sweep.COLUMNS)
    assert len(table) == 3 * 2 * 2 and list(table["run"]) == list(range(12))
    assert table["dt"][1] == corvanta._sweep.real("2e-4") != np.longdouble(2e-4)
    for row in table.itertuples():
        w = worlds()[row.world]
        w.dt = row.dt
        try:
            w.step(50, row.formula)
            assert row.error is None and row.steps_done == 50
        except corvanta.StepError as e:
            assert (row.error, row.error_step, row.steps_done) == (str(e), e.step, e.step - 1)
            assert row.error_pondons == f"{e.pondons[0]} {e.pondons[1]}"
        assert row.final.to_bytes() == w.to_bytes()  # a World, which prints readably
        assert row.live == int(w.live.sum())
        assert row.spread == w.run(0).spread[0]
    assert table["error"].notna().sum() == 4  # the failing world, every formula and dt


def test_sweep_on_a_local_cluster_equals_the_serial_sweep(tmp_path):
    from dask.distributed import Client, LocalCluster

    serial = corvanta.sweep(worlds(), formulas=("E", "SE"), steps=100, progress=False, workers=1)
    began = time.monotonic()
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, worker_dashboard_address=None,
                      local_directory=str(tmp_path)) as cluster, \
            Client(cluster, timeout=DEADLINE) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        spread = corvanta.sweep(worlds(), formulas=("E", "SE"), steps=100, progress=False,
                                client=client)
    assert time.monotonic() - began < DEADLINE
    assert comparable(spread) == comparable(serial)
    assert spread["error"].notna().sum() == 2


def test_sweep_saves_final_worlds_when_asked(tmp_path):
    table = corvanta.sweep([EXAMPLES / "ring.zel"], steps=10, progress=False, out_dir=tmp_path / "out")
    saved = Path(table["final"][0])
    assert saved.parent == tmp_path / "out"
    assert corvanta.World.load(saved) == corvanta.World.load(EXAMPLES / "ring.zel").step(10)
    # The saving is the sweep's, where it runs: a run (on a worker, maybe
    # another machine) sends its world back and writes nothing.
    task = corvanta._sweep.make_tasks([EXAMPLES / "ring.zel"], steps=3, out_dir=tmp_path / "elsewhere")[0]
    row = corvanta._sweep.run_task(task)
    assert row["final"] == corvanta.World.load(EXAMPLES / "ring.zel").step(3).to_bytes()
    assert list((tmp_path / "elsewhere").iterdir()) == []


@pytest.mark.parametrize("kwargs, error", [
    ({"formulas": ("Q",)}, "unknown formula"),
    ({"steps": -1}, "steps"),
    ({"dts": ["x"]}, "not a valid floating point value"),
    ({"dts": []}, "dts"),
])
def test_bad_sweeps_are_refused(kwargs, error):
    with pytest.raises(ValueError, match=error):
        corvanta.sweep(corvanta.World.easy_square(), progress=False, **kwargs)


def command(*args, **popen):
    env = dict(os.environ)
    return [sys.executable, "-m", "corvanta.sweep", *map(str, args)], env


def test_command_writes_the_table(tmp_path):
    (tmp_path / "sweep.toml").write_text(textwrap.dedent(f"""\
        worlds = ["{EXAMPLES}/r*.zel", "{EXAMPLES}/se-pair.zel"]
        formulas = ["E", "sp"]
        dts = [1e-4, 0.00025]
        steps = 20
        """))
    args, env = command(tmp_path / "sweep.toml", "--out", tmp_path / "out.csv", "-q",
                        "--worlds", tmp_path / "final")
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=DEADLINE)
    assert done.returncode == 0, done.stderr
    table = pd.read_csv(tmp_path / "out.csv", dtype=str, keep_default_na=False)
    assert len(table) == 2 * 2 * 2
    assert list(table["formula"][:2]) == ["E", "E"] and table["formula"][2] == "SP"
    assert table["dt"][1] == "0.00025"
    last = corvanta.World.load(EXAMPLES / "se-pair.zel")
    last.dt = corvanta._sweep.real("0.00025")
    assert corvanta.World.load(table["final"][7]) == last.step(20, "SP")


@pytest.mark.parametrize("text, said", [
    ('worlds = ["x.zel"]\nsteps = = 3\n', "(at line 2, column 9)"),
    ('worlds = ["nothing-*.zel"]\n', ":1: worlds: 'nothing-*.zel' matches no file"),
    ('worlds = "{ring}"\nsteps = "many"\n', ":2: steps: expected a whole number"),
    ('worlds = "{ring}"\n\nformulas = ["E", "X"]\n', ":3: formulas: expected a list of E, P, SE, SP, zero"),
    ('worlds = "{ring}"\ndts = ["fast"]\n', ":2: dts: 'fast' is not a valid floating point value"),
    ('worlds = "{ring}"\nstep = 5\n', ":2: step: unknown key"),
    ('formulas = ["E"]\n', "worlds: missing"),
])
def test_command_says_what_is_wrong_with_a_file(tmp_path, text, said):
    (tmp_path / "bad.toml").write_text(text.replace("{ring}", str(EXAMPLES / "ring.zel")))
    args, env = command(tmp_path / "bad.toml", "--out", tmp_path / "out.csv", "-q")
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=DEADLINE)
    assert done.returncode == 2
    assert said in done.stderr and "bad.toml" in done.stderr
    assert not (tmp_path / "out.csv").exists()


def test_ctrl_c_keeps_the_rows_done(tmp_path):
    (tmp_path / "long.toml").write_text(
        f'worlds = ["{EXAMPLES}/collapse.zel"]\nformulas = ["E", "P", "SE", "SP"]\n'
        f'dts = [{", ".join(f"{k}e-5" for k in range(1, 51))}]\nsteps = 20000\n')
    args, env = command(tmp_path / "long.toml", "--out", tmp_path / "out.csv", "-q", "--workers", "2")
    child = subprocess.Popen(args, env=env, stderr=subprocess.PIPE, text=True)
    journal = tmp_path / "out.csv.journal"
    try:
        # Ctrl+C once a row is done (the journal's header line and a row), however busy the machine.
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline and child.poll() is None and \
                (not journal.exists() or len(journal.read_text().splitlines()) < 2):
            time.sleep(0.05)
        child.send_signal(signal.SIGINT)
        _, err = child.communicate(timeout=DEADLINE)
    finally:
        child.kill()
    assert child.returncode == 130, err
    table = pd.read_csv(tmp_path / "out.csv")
    assert 0 < len(table) < 200, err
    assert "stopped by Ctrl+C" in err


def test_command_on_a_scheduler_and_workers_started_by_dask(tmp_path):
    """The README's way: `dask scheduler`, `dask worker`, then --scheduler."""
    env = dict(os.environ)
    dask = [sys.executable, "-m", "dask"]
    log = open(tmp_path / "scheduler.log", "w+")
    scheduler = subprocess.Popen(dask + ["scheduler", "--host", "127.0.0.1", "--port", "0",
                                         "--no-dashboard"], stdout=log, stderr=log, env=env,
                                 cwd=tmp_path)
    worker = None
    try:
        address = None
        deadline = time.monotonic() + 60
        while address is None and time.monotonic() < deadline:
            time.sleep(0.2)
            found = re.search(r"Scheduler at:\s+(tcp://127\.0\.0\.1:\d+)",
                              (tmp_path / "scheduler.log").read_text())
            address = found and found.group(1)
        assert address, "the scheduler said no address: " + (tmp_path / "scheduler.log").read_text()
        worker = subprocess.Popen(dask + ["worker", address, "--nworkers", "2", "--nthreads", "1",
                                          "--no-dashboard", "--host", "127.0.0.1"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                                  cwd=tmp_path)
        (tmp_path / "sweep.toml").write_text(f'worlds = ["{EXAMPLES}/ring.zel", "{EXAMPLES}/collapse.zel"]\n'
                                             'formulas = ["E", "SE"]\nsteps = 50\n')
        args, env = command(tmp_path / "sweep.toml", "--out", tmp_path / "cluster.csv", "-q",
                            "--scheduler", address)
        done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=DEADLINE)
        assert done.returncode == 0, done.stderr
        args, env = command(tmp_path / "sweep.toml", "--out", tmp_path / "local.csv", "-q")
        assert subprocess.run(args, env=env, timeout=DEADLINE).returncode == 0
        assert worlds_read((tmp_path / "cluster.csv").read_bytes(), tmp_path) == \
            worlds_read((tmp_path / "local.csv").read_bytes(), tmp_path)
    finally:
        for child in (worker, scheduler):
            if child is not None:
                child.terminate()
        for child in (worker, scheduler):
            if child is not None:
                try:
                    child.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    child.kill()
        log.close()


def test_integrators_and_precisions_are_dimensions_named_in_each_row(tmp_path):
    w = corvanta.World.load(EXAMPLES / "bound-pair.zel")
    table = corvanta.sweep([w], formulas=["P"], integrators=["Euler", "leapfrog"],
                           precisions=["extended", "double"], steps=200, progress=False)
    assert list(zip(table["integrator"], table["precision"])) == [
        ("euler", "extended"), ("euler", "double"), ("leapfrog", "extended"), ("leapfrog", "double")]
    for row in table.itertuples():
        alone = w.copy().step(200, "P", integrator=row.integrator, precision=row.precision)
        assert row.final.to_bytes() == alone.to_bytes()
    # The final world prints short, and goes on under its run's choices.
    assert repr(table["final"][0]) == "<World 2 live>" and "<World 2 live>" in str(table)
    assert (table["final"][3].formula, table["final"][3].integrator) == ("P", "leapfrog")
    with pytest.raises(ValueError, match="integrator 'rk4': expected one of euler, leapfrog, yoshida4, adaptive"):
        corvanta.sweep([w], integrators=["rk4"], progress=False)
    with pytest.raises(ValueError, match="steps must be a whole number, 0 to"):
        corvanta.sweep([w], steps=10**20, progress=False)


def test_command_takes_integrators_and_refuses_steps_out_of_range(tmp_path):
    (tmp_path / "sweep.toml").write_text(f'worlds = ["{EXAMPLES}/bound-pair.zel"]\nformulas = ["P"]\n'
                                         'integrators = ["yoshida4"]\nsteps = 30\n')
    args, env = command(tmp_path / "sweep.toml", "--out", tmp_path / "t.csv", "-q", "--no-final")
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=DEADLINE)
    assert done.returncode == 0, done.stderr
    header, row = (tmp_path / "t.csv").read_text().splitlines()
    assert header.split(",")[3:5] == ["integrator", "precision"]
    assert row.split(",")[3:5] == ["yoshida4", "extended"] and row.endswith(",")  # no final world
    (tmp_path / "big.toml").write_text(f'worlds = ["{EXAMPLES}/bound-pair.zel"]\nsteps = {10**20}\n')
    args, env = command(tmp_path / "big.toml", "--out", tmp_path / "big.csv", "-q")
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=DEADLINE)
    assert done.returncode == 2 and "steps: expected a whole number, 0 to" in done.stderr, done.stderr


def test_a_journal_of_another_integrator_is_not_resumed():
    # The same worlds and steps under another integrator (or precision) are
    # another sweep: --resume must not take the rows of the first.
    import importlib

    function = corvanta.sweep  # importing the command's module puts it in the function's place
    try:
        command_module = importlib.import_module("corvanta.sweep")
    finally:
        corvanta.sweep = function
    world = [str(EXAMPLES / "bound-pair.zel")]
    prints = {command_module.fingerprint(corvanta._sweep.make_tasks(world, ["P"], None, 20, None, [k], [p]))
              for k, p in (("euler", "extended"), ("leapfrog", "extended"), ("euler", "double"))}
    assert len(prints) == 3
