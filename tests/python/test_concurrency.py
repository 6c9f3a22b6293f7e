"""Steps release the GIL, and calls do not make the process grow."""

from __future__ import annotations

import copy
import os
import pickle
import signal
import threading
import time

import pytest

import corvanta
from conftest import crowd

DEADLINE = 60  # seconds for any one threaded phase


def step_in_threads(worlds, steps):
    errors = []

    def work(w):
        try:
            w.step(steps, "SE", threads=1)
        except BaseException as e:  # noqa: BLE001 - reported below
            errors.append(e)

    threads = [threading.Thread(target=work, args=(w,), name=f"stepper-{i}") for i, w in enumerate(worlds)]
    start = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join(DEADLINE)
        assert not t.is_alive(), f"{t.name} still stepping after {DEADLINE} s"
    assert not errors, errors
    return time.perf_counter() - start


def serial_time(worlds, steps):
    began = time.perf_counter()
    for w in worlds:
        w.step(steps, "SE", threads=1)
    return time.perf_counter() - began


def test_two_python_threads_step_at_once():
    start = [crowd(48, seed=1), crowd(48, seed=2)]
    steps = 150
    serial = [w.copy() for w in start]
    serial_time(serial, steps)
    together = [w.copy() for w in start]
    step_in_threads(together, steps)
    assert [w.to_bytes() for w in together] == [w.to_bytes() for w in serial]


def test_a_step_leaves_python_running_in_other_threads():
    # Whatever the machine's load: while one thread's call steps in C++, this
    # thread goes on running Python only if the call released the GIL; held,
    # this thread would stand still for the whole call. (The ends of two
    # threads' calls do not tell: the GIL passes to the waiting call as soon
    # as the first returns, and the first records its end only after the
    # second.)
    world = crowd(48, seed=1)
    took = {}

    def work():
        began = time.perf_counter()
        world.step(600, "SE", threads=1)
        took["call"] = time.perf_counter() - began

    thread = threading.Thread(target=work)
    last = time.perf_counter()
    longest = 0.0
    thread.start()
    while thread.is_alive():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    thread.join(DEADLINE)
    assert longest < 0.5 * took["call"], \
        f"this thread stood still {longest:.3f} s of the other's {took['call']:.3f} s call"


def idle_cpus(seconds: float = 0.2) -> float:
    """How many of the CPUs this process may run on were idle over the last
    `seconds` (from /proc/stat; the load average lags by a minute)."""
    mine = os.sched_getaffinity(0)

    def times() -> dict[int, tuple[int, int]]:
        found = {}
        with open("/proc/stat") as f:
            for line in f:
                name, *fields = line.split()
                if name.startswith("cpu") and name[3:].isdigit() and int(name[3:]) in mine:
                    values = [int(v) for v in fields]
                    found[int(name[3:])] = (values[3] + values[4], sum(values[:8]))  # idle + iowait, all
        return found

    before = times()
    time.sleep(seconds)
    after = times()
    return sum((after[c][0] - before[c][0]) / max(1, after[c][1] - before[c][1]) for c in after if c in before)


def test_two_threads_take_less_wall_time():
    if len(os.sched_getaffinity(0)) < 2:
        pytest.skip("one CPU to run on: two threads cannot take less wall time")
    start = [crowd(48, seed=1), crowd(48, seed=2)]
    steps = 150
    # Each try times both ways back to back, under the same load, when two
    # CPUs are free; one clear win is enough, since other work (the other
    # tests) may slow a try. A machine kept busy for half a minute says
    # nothing of wall times.
    tries = []
    deadline = time.monotonic() + 30
    while len(tries) < 8 and time.monotonic() < deadline:
        if idle_cpus() < 1.8:
            continue
        one_after_other = serial_time([w.copy() for w in start], steps)
        at_once = step_in_threads([w.copy() for w in start], steps)
        tries.append((at_once, one_after_other))
        if at_once < 0.8 * one_after_other:
            return
    if not tries:
        pytest.skip("never two idle CPUs in 30 s: wall times say nothing; "
                    "test_a_step_leaves_python_running_in_other_threads shows the GIL released")
    pytest.fail("two threads never took less than 0.8 of one after the other: " +
                ", ".join(f"{a:.3f} s against {b:.3f} s" for a, b in tries))


@pytest.mark.parametrize("call", [
    lambda w: w.pos,
    lambda w: w.copy(),
    lambda w: copy.copy(w),
    lambda w: copy.deepcopy(w),
    lambda w: pickle.dumps(w),
], ids=["pos", "copy()", "copy.copy", "copy.deepcopy", "pickle"])
def test_a_world_in_a_step_refuses_other_calls(call):
    w = crowd(48)
    worker = threading.Thread(target=w.step, args=(2000, "SE"), kwargs={"threads": 1})
    worker.start()
    try:
        # Once the step has begun, every call is refused until it ends: none
        # returns a world (or an array) caught half way through a step.
        refused = 0
        while worker.is_alive() and refused < 50:
            try:
                call(w)
                assert refused == 0, "a call taken between two refused ones"
            except RuntimeError as e:
                assert "in use by another thread" in str(e)
                refused += 1
        assert refused == 50, "the step ended before its calls were refused"
    finally:
        worker.join(DEADLINE)
        assert not worker.is_alive()


def resident_kib() -> int:
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4


@pytest.mark.parametrize("calls, call", [
    (100_000, lambda w: w.step(1)),
    (1_000, lambda w: w.run(20, every=2)),
], ids=["step(1)", "run"])
def test_calls_do_not_grow_the_process(calls, call):
    w = crowd(8)
    w.dt = 1e-6
    for _ in range(calls // 10):  # warm up: allocator pools, caches
        call(w)
    before = resident_kib()
    for _ in range(calls):
        call(w)
    grown = resident_kib() - before
    assert grown < 2048, f"{calls} calls grew the process by {grown} KiB"


def test_ctrl_c_ends_a_long_step_between_steps():
    w = crowd(8)
    start = w.to_bytes()
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    began = time.perf_counter()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            w.step(10**9, "E", threads=1)  # hours, were it not stopped
    finally:
        timer.cancel()
    assert time.perf_counter() - began < DEADLINE
    assert w.to_bytes() != start  # it had stepped, and is usable again
    w.step(1)
