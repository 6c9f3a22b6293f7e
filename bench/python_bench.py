"""Benchmarks of the Python package: w.step(10000) against corvanta-run on the
same world and threads, the cost of a step(1) call, and sweeps of 64 runs on
k local workers, in threads (what sweep() uses) and in processes.

    PYTHONPATH="$PWD/build/python" taskset -c CPUS /usr/bin/python3 bench/python_bench.py [--quick]

Every figure is the best of a few repetitions (the least disturbed by the
rest of the machine).
"""

from __future__ import annotations

import argparse
import multiprocessing
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

import numpy as np

import corvanta
from corvanta import _sweep
from corvanta.picture import runner_path

EXAMPLES = Path(__file__).resolve().parents[1] / "examples"


def crowd(live: int, seed: int = 7) -> corvanta.World:
    rng = np.random.default_rng(seed)
    w = corvanta.World.empty()
    w.a = np.full(48, 1.0)
    w.b = np.full(48, 0.5)
    w.pos = rng.uniform(-1.0, 1.0, size=(48, 3))
    w.vel = rng.uniform(-0.1, 0.1, size=(48, 3))
    w.live = np.arange(48) < live
    return w


def best(repeats: int, work) -> float:
    times = []
    for _ in range(repeats):
        began = time.perf_counter()
        work()
        times.append(time.perf_counter() - began)
    return min(times)


def runner_seconds(path: str, steps: int, formula: str, threads: int) -> float:
    command = [str(runner_path()), "-q", path, "-n", str(steps), "-f", formula, "--threads", str(threads)]
    began = time.perf_counter()
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL)
    return time.perf_counter() - began


def step_against_runner(repeats: int) -> None:
    print("## w.step(10000) against corvanta-run (µs a step). The runner runs N steps in one"
          " process, its start-up (-n 0) taken off; Python calls step(10000) N/10000 times on"
          " a copy. Runner and Python take turns, best of each.")
    print("| world | formula | threads | N | runner | step(10000) | Python / runner |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as folder:
        for live, formula, threads, steps in ((8, "E", 1, 200_000), (48, "E", 1, 20_000),
                                              (48, "SE", 1, 10_000), (48, "E", 4, 40_000)):
            w = crowd(live)
            w.dt = 1e-6
            path = os.path.join(folder, f"crowd{live}.zel")
            w.save(path)

            def python():
                c = w.copy()
                for _ in range(steps // 10000):
                    c.step(10000, formula, threads=threads)

            start, runner, ours = [], [], []
            for _ in range(repeats):
                start.append(runner_seconds(path, 0, formula, threads))
                runner.append(runner_seconds(path, steps, formula, threads))
                ours.append(best(1, python))
            runner_step = (min(runner) - min(start)) / steps
            python_step = min(ours) / steps
            print(f"| {live} live | {formula} | {threads} | {steps} | {runner_step * 1e6:.2f} |"
                  f" {python_step * 1e6:.2f} | {python_step / runner_step:.3f} |")


def step_call_overhead(repeats: int) -> None:
    print("\n## step(1) in a Python loop, 8 live pondons, E, threads=1")
    w = crowd(8)
    w.dt = 1e-6
    calls = 20_000

    def loop():
        step = w.step
        for _ in range(calls):
            step(1, "E", 1)

    # Taking turns, best of each: the least disturbed of many short tries.
    inside, looped = [], []
    for _ in range(4 * repeats):
        inside.append(best(1, lambda: w.step(calls, "E", threads=1)) / calls)
        looped.append(best(1, loop) / calls)
    inside, looped = min(inside), min(looped)
    print("| | µs |")
    print("|---|---|")
    print(f"| a step inside step({calls}) | {inside * 1e6:.2f} |")
    print(f"| a step(1, 'E', 1) call | {looped * 1e6:.2f} |")
    print(f"| the call's overhead | {(looped - inside) * 1e6:.2f} |")


def sweep_tasks(runs: int, steps: int):
    worlds = {f"crowd {i}": crowd(16, seed=i) for i in range(runs)}
    return _sweep.make_tasks(worlds, ("SE",), None, steps)


def sweep_threads(tasks, k: int) -> None:
    rows = list(_sweep.iter_rows(tasks, None, k))
    assert len(rows) == len(tasks)


def sweep_processes(tasks, k: int) -> None:
    context = multiprocessing.get_context("forkserver")
    with ProcessPoolExecutor(max_workers=k, mp_context=context) as pool:
        rows = list(pool.map(_sweep.run_task, tasks))
    assert len(rows) == len(tasks)


def sweep_throughput(repeats: int, steps: int) -> None:
    tasks = sweep_tasks(64, steps)
    one = corvanta.World.from_bytes(tasks[0].data)
    single = best(repeats, lambda: one.copy().step(steps, "SE", threads=1))
    cpus = len(os.sched_getaffinity(0))
    print(f"\n## A sweep of 64 runs (16 live, SE, {steps} steps, one run alone {single:.3f} s),"
          f" on {cpus} allowed CPUs")
    print("| k workers | threads: runs/s | × k=1 | processes: runs/s | × k=1 |")
    print("|---|---|---|---|---|")
    base = {}
    for k in (1, 2, 4, 8):
        cells = []
        for name, how in (("threads", sweep_threads), ("processes", sweep_processes)):
            seconds = best(repeats, lambda: how(tasks, k))
            rate = len(tasks) / seconds
            base.setdefault(name, rate)
            cells += [f"{rate:.1f}", f"{rate / base[name]:.2f}"]
        print(f"| {k} | " + " | ".join(cells) + " |")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="one repetition, short runs")
    parser.add_argument("--only", choices=("step", "call", "sweep"))
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    repeats = 1 if args.quick else args.repeats
    if args.only in (None, "step"):
        step_against_runner(repeats)
    if args.only in (None, "call"):
        step_call_overhead(repeats)
    if args.only in (None, "sweep"):
        sweep_throughput(1 if args.quick else 3, 500 if args.quick else 2000)
    sys.stdout.flush()


if __name__ == "__main__":
    main()
