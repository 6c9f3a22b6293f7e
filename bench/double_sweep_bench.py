"""64 runs of the benchmarks' world (48 live, E) in 80 bits and in double,
each run one World.step call on one thread, k runs at a time in threads
with the GIL released (as a local sweep runs them):

    PYTHONPATH="$PWD/build/python" taskset -c 10-13 /usr/bin/python3 \\
        bench/double_sweep_bench.py WORLD.zel STEPS [TRIES]

WORLD.zel from `double_step_bench --write-world WORLD.zel`. Prints both
sweeps' times and their ratio, extended against double, in turn.
"""

from __future__ import annotations

import sys
import time
from concurrent.futures import ThreadPoolExecutor

import corvanta

RUNS = 64
WORKERS = 4


def sweep(world: corvanta.World, precision: str, steps: int) -> float:
    def one(_):
        world.copy().step(steps, formula="E", threads=1, precision=precision)

    start = time.perf_counter()
    with ThreadPoolExecutor(WORKERS) as pool:
        list(pool.map(one, range(RUNS)))
    return time.perf_counter() - start


def main() -> None:
    world = corvanta.World.load(sys.argv[1])
    steps = int(sys.argv[2])
    for _ in range(int(sys.argv[3]) if len(sys.argv) > 3 else 3):
        extended = sweep(world, "extended", steps)
        double = sweep(world, "double", steps)
        print(f"{RUNS} runs x {steps} steps, {WORKERS} at a time: extended {extended:.2f} s, "
              f"double {double:.3f} s, x {extended / double:.1f}")


if __name__ == "__main__":
    main()
