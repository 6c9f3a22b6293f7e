"""The sweep command on a Dask scheduler: an address checked before use, a
bounded wait for workers, and a sweep that survives a worker killed in its
middle."""

from __future__ import annotations

import contextlib
import csv
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

from sweep_support import DEADLINE, command, copy_example, run_sweep, sweep_file, wait_for_rows, worlds_read


@contextlib.contextmanager
def scheduler(folder: Path):
    """A `dask scheduler` on 127.0.0.1 (a port of its own); gives its address."""
    log_path = folder / "scheduler.log"
    log = open(log_path, "w+")
    child = subprocess.Popen([sys.executable, "-m", "dask", "scheduler", "--host", "127.0.0.1", "--port", "0",
                              "--no-dashboard"], stdout=log, stderr=log, cwd=folder)
    try:
        address = None
        deadline = time.monotonic() + DEADLINE
        while address is None and time.monotonic() < deadline and child.poll() is None:
            time.sleep(0.1)
            found = re.search(r"Scheduler at:\s+(tcp://127\.0\.0\.1:\d+)", log_path.read_text())
            address = found and found.group(1)
        assert address, "the scheduler said no address: " + log_path.read_text()
        yield address
    finally:
        stop_children([child])
        log.close()


def stop_children(children) -> None:
    for child in children:
        if child.poll() is None:
            child.terminate()
    for child in children:
        try:
            child.wait(timeout=20)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


def start_worker(address: str, folder: Path) -> subprocess.Popen:
    """One worker process of one thread, without a nanny (the process that
    a kill ends is the worker itself)."""
    return subprocess.Popen([sys.executable, "-m", "dask", "worker", address, "--nworkers", "1",
                             "--nthreads", "1", "--no-nanny", "--no-dashboard", "--host", "127.0.0.1",
                             "--local-directory", str(folder)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=folder)


def said_seconds(text: str) -> list[float]:
    return [float(s) for s in re.findall(r"(\d+(?:\.\d+)?) ?s\b", text)]


@pytest.mark.parametrize("address", ["foo://", "not an address", "tcp://", "tcp://127.0.0.1:port",
                                     "tcp://127.0.0.1:70000", "inproc://x"])
def test_a_scheduler_address_that_is_none_is_a_usage_error(tmp_path, address):
    copy_example(tmp_path, "ring.zel")
    sweep_file(tmp_path, ["ring.zel"])
    done = run_sweep("sweep.toml", "--out", "t.csv", "-q", "--scheduler", address, cwd=tmp_path)
    assert done.returncode == 2, done.stderr
    assert "usage:" in done.stderr and f"--scheduler: '{address}'" in done.stderr, done.stderr
    assert "Traceback" not in done.stderr
    assert sorted(os.listdir(tmp_path)) == ["ring.zel", "sweep.toml"]


@contextlib.contextmanager
def silent_listener():
    """A listener whose queue is full: a connection is never taken, as with
    an address no packet reaches."""
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(0)
        port = listener.getsockname()[1]
        fillers = []
        for _ in range(3):
            filler = socket.socket()
            filler.setblocking(False)
            with contextlib.suppress(BlockingIOError):
                filler.connect(("127.0.0.1", port))
            fillers.append(filler)
        try:
            yield port
        finally:
            for filler in fillers:
                filler.close()


@contextlib.contextmanager
def garbling_listener():
    """A server that answers every connection with bytes that are no
    scheduler's and hangs up: Dask gives up at once."""
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        listener.settimeout(0.2)
        done = threading.Event()

        def serve():
            while not done.is_set():
                try:
                    peer, _ = listener.accept()
                except OSError:
                    continue
                with peer:
                    with contextlib.suppress(OSError):
                        peer.sendall(b"not a scheduler\n" * 64)

        server = threading.Thread(target=serve)
        server.start()
        try:
            yield listener.getsockname()[1]
        finally:
            done.set()
            server.join()


@pytest.mark.parametrize("listener, wait, least", [
    (silent_listener, "1.5", 1.4),
    (garbling_listener, "60", 0.0),  # ends long before the time it was given
])
def test_a_scheduler_that_cannot_be_reached_is_said_with_the_time_waited(tmp_path, listener, wait, least):
    copy_example(tmp_path, "ring.zel")
    sweep_file(tmp_path, ["ring.zel"])
    with listener() as port:
        began = time.monotonic()
        done = run_sweep("sweep.toml", "--out", "t.csv", "-q", "--scheduler", f"tcp://127.0.0.1:{port}",
                         "--wait-workers", wait, cwd=tmp_path)
        took = time.monotonic() - began
    assert done.returncode == 2, done.stderr
    assert "cannot reach the scheduler" in done.stderr and "Traceback" not in done.stderr, done.stderr
    seconds = said_seconds(done.stderr)
    assert seconds and all(least <= s <= took + 0.05 for s in seconds), (took, done.stderr)
    assert sorted(os.listdir(tmp_path)) == ["ring.zel", "sweep.toml"]


def test_a_scheduler_without_workers_is_waited_for_a_stated_time(tmp_path):
    copy_example(tmp_path, "ring.zel")
    sweep_file(tmp_path, ["ring.zel"])
    with scheduler(tmp_path) as address:
        began = time.monotonic()
        done = run_sweep("sweep.toml", "--out", "t.csv", "-q", "--scheduler", address, "--wait-workers", "1",
                         cwd=tmp_path)
        took = time.monotonic() - began
    assert done.returncode == 2, done.stderr
    assert f"the scheduler {address} has no worker" in done.stderr and "--wait-workers" in done.stderr
    seconds = said_seconds(done.stderr)
    assert seconds and all(1 <= s <= took for s in seconds), (took, done.stderr)
    assert not (tmp_path / "t.csv").exists() and not (tmp_path / "t.csv.journal").exists()


def test_a_sweep_survives_a_worker_killed_in_its_middle(tmp_path):
    """Three worker processes, one killed with SIGKILL while the 64 runs go:
    Dask runs its runs again elsewhere, and the table is the serial one,
    every row once."""
    copy_example(tmp_path, "ring.zel")
    copy_example(tmp_path, "collapse.zel")
    sweep_file(tmp_path, ["ring.zel", "collapse.zel"], formulas=("E", "SE", "P", "SP"),
               dts=[f"{k}e-5" for k in range(1, 9)], steps=1500)
    serial = run_sweep("sweep.toml", "--out", "serial.csv", "-q", "--workers", "1", cwd=tmp_path)
    assert serial.returncode == 0, serial.stderr
    # The workers work in a folder of their own: the final worlds they send
    # back are saved beside the table by the command itself.
    (tmp_path / "workers").mkdir()
    with scheduler(tmp_path) as address:
        workers = [start_worker(address, tmp_path / "workers") for _ in range(3)]
        try:
            from dask.distributed import Client

            with Client(address, timeout=DEADLINE, set_as_default=False) as client:
                client.wait_for_workers(3, timeout=DEADLINE)
            sweep = subprocess.Popen(command("sweep.toml", "--out", "cluster.csv", "-q", "--scheduler", address),
                                     cwd=tmp_path, stderr=subprocess.PIPE, text=True)
            try:
                journal = tmp_path / "cluster.csv.journal"
                rows_then = wait_for_rows(journal, sweep, 12)
                assert sweep.poll() is None and 12 <= rows_then < 64, rows_then
                os.kill(workers[1].pid, signal.SIGKILL)
                _, err = sweep.communicate(timeout=DEADLINE)
            finally:
                sweep.kill()
                sweep.wait()
            assert workers[1].wait(timeout=DEADLINE) == -signal.SIGKILL
        finally:
            stop_children(workers)
    assert sweep.returncode == 0, err
    assert "64 of 64 runs written" in err
    with open(tmp_path / "cluster.csv", newline="") as f:
        runs = [row["run"] for row in csv.DictReader(f)]
    assert runs == [str(k) for k in range(64)]
    assert worlds_read((tmp_path / "cluster.csv").read_bytes(), tmp_path) == \
        worlds_read((tmp_path / "serial.csv").read_bytes(), tmp_path)
    assert sorted(os.listdir(tmp_path / "cluster-worlds")) == [f"run-{k:06d}.zel" for k in range(64)]
    assert not journal.exists() and not list((tmp_path / "workers").glob("**/*.zel"))


def test_a_sweep_whose_every_worker_is_gone_stops_with_the_rows_done(tmp_path):
    from sweep_support import failing_world

    failing_world(tmp_path / "failing.zel")
    copy_example(tmp_path, "collapse.zel")
    sweep_file(tmp_path, ["failing.zel", "collapse.zel"], formulas=("E", "SE"), dts=["1e-5", "2e-5"],
               steps=10**12)
    with scheduler(tmp_path) as address:
        worker = start_worker(address, tmp_path)
        try:
            sweep = subprocess.Popen(command("sweep.toml", "--out", "t.csv", "-q", "--scheduler", address,
                                             "--wait-workers", "1"), cwd=tmp_path, stderr=subprocess.PIPE,
                                     text=True)
            try:
                journal = tmp_path / "t.csv.journal"
                wait_for_rows(journal, sweep, 4)
                assert sweep.poll() is None
                os.kill(worker.pid, signal.SIGKILL)
                _, err = sweep.communicate(timeout=DEADLINE)
            finally:
                sweep.kill()
                sweep.wait()
        finally:
            stop_children([worker])
    assert sweep.returncode == 1, err
    assert "has had no worker for" in err and "4 of 8 runs written to t.csv" in err, err
    seconds = [s for s in said_seconds(err)]
    assert seconds and all(s >= 1 for s in seconds), err
    assert journal.read_text().count("\n") == 1 + 4 + 1  # the rows, then that they are in the table


def test_a_stopped_cluster_sweep_ends_the_runs_on_the_workers(tmp_path):
    """Ctrl+C on a sweep over one worker of one thread: the run under way
    there ends between two steps (the worker is free again: another sweep
    runs on it), the rows done are written."""
    from sweep_support import failing_world

    failing_world(tmp_path / "failing.zel")
    copy_example(tmp_path, "collapse.zel")
    copy_example(tmp_path, "ring.zel")
    sweep_file(tmp_path, ["failing.zel", "collapse.zel"], formulas=("E", "SE"), dts=["1e-5", "2e-5"],
               steps=10**12)
    sweep_file(tmp_path, ["ring.zel"], steps=20, name="quick.toml")
    with scheduler(tmp_path) as address:
        worker = start_worker(address, tmp_path)
        try:
            sweep = subprocess.Popen(command("sweep.toml", "--out", "t.csv", "-q", "--scheduler", address),
                                     cwd=tmp_path, stderr=subprocess.PIPE, text=True)
            try:
                journal = tmp_path / "t.csv.journal"
                wait_for_rows(journal, sweep, 4)
                time.sleep(0.5)  # a run of days under way on the worker
                sweep.send_signal(signal.SIGINT)
                _, err = sweep.communicate(timeout=DEADLINE)
            finally:
                sweep.kill()
                sweep.wait()
            after = run_sweep("quick.toml", "--out", "quick.csv", "-q", "--scheduler", address, cwd=tmp_path)
        finally:
            stop_children([worker])
    assert sweep.returncode == 130, err
    assert "stopped by Ctrl+C: 4 of 8 runs written to t.csv" in err, err
    assert after.returncode == 0, after.stderr
