"""Steps release the GIL, and calls do not make the process grow."""

from __future__ import annotations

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


def test_two_python_threads_step_at_once():
    start = [crowd(48, seed=1), crowd(48, seed=2)]
    steps = 150
    # The same bits as one after the other.
    serial = [w.copy() for w in start]
    began = time.perf_counter()
    for w in serial:
        w.step(steps, "SE", threads=1)
    serial_time = time.perf_counter() - began
    together = [w.copy() for w in start]
    together_time = step_in_threads(together, steps)
    assert [w.to_bytes() for w in together] == [w.to_bytes() for w in serial]
    # And in less wall time: the steps run without the GIL. Best of a few
    # tries, since other work on the machine may slow one of them.
    best = together_time
    for _ in range(4):
        if best < 0.8 * serial_time:
            break
        best = min(best, step_in_threads([w.copy() for w in start], steps))
    assert best < 0.8 * serial_time, f"two threads took {best:.3f} s, one after the other {serial_time:.3f} s"


def test_a_world_in_a_step_refuses_other_calls():
    w = crowd(48)
    worker = threading.Thread(target=w.step, args=(3000, "SE"), kwargs={"threads": 1})
    worker.start()
    try:
        time.sleep(0.05)
        refused = False
        for _ in range(100):
            try:
                w.pos
            except RuntimeError as e:
                refused = "in use" in str(e)
                break
            time.sleep(0.001)
        assert refused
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
