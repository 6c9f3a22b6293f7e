"""Prints the tables of docs/numerics.md: the relative energy error of each
integrator on the bound pair (P) and the ring (E) after 10^5 steps at equal
law evaluations (yoshida4 at 3·dt, a third of the steps; adaptive with dt
as its largest step), the largest on the way in brackets; and what adaptive
costs against yoshida4 for the same error on the bound pair over t = 1000.

    PYTHONPATH="$PWD/build/python" python3 docs/numerics_tables.py [STEPS]
"""

from __future__ import annotations

import sys
import time

import numpy as np

import corvanta


def drift(world: corvanta.World, formula: str, integrator: str, dt: float, steps: int,
          tolerance: float = 1e-15):
    w = world.copy()
    w.dt = dt
    every = max(1, steps // 1000)
    started = time.perf_counter()
    result = w.run(steps, formula=formula, integrator=integrator, tolerance=tolerance, every=every)
    seconds = time.perf_counter() - started
    e = result.energy
    errors = np.abs(e - e[0]) / np.abs(e[0])
    return float(errors[-1]), float(errors.max()), seconds


def energy_table(steps: int) -> None:
    print(f"energy error after {steps} steps (largest sampled on the way)")
    for name, formula in (("bound-pair", "P"), ("ring", "E")):
        world = corvanta.World.load(corvanta.example(name))
        dt = float(world.dt)
        cells = []
        for integrator, scale, count in (("euler", 1, steps), ("leapfrog", 1, steps),
                                         ("yoshida4", 3, steps // 3), ("adaptive", 1, steps)):
            final, worst, seconds = drift(world, formula, integrator, dt * scale, count)
            cells.append(f"{integrator} {final:.1e} ({worst:.1e}) {seconds:.1f}s")
        print(f"  {name} ({formula}, dt {dt:g}): " + "; ".join(cells))


def cost_table() -> None:
    T, largest = 1000.0, 0.9
    world = corvanta.World.load(corvanta.example("bound-pair"))
    e0 = float(world.copy().run(0, formula="P").energy[0])

    def run_to_t(integrator: str, dt: float, tolerance: float = 1e-15):
        w = world.copy()
        w.dt = dt
        started = time.perf_counter()
        result = w.run(None, formula="P", integrator=integrator, tolerance=tolerance, until=T, every=10**9)
        seconds = time.perf_counter() - started
        w2 = w.copy()
        error = abs(float(w2.run(0, formula="P").energy[0]) - e0) / abs(e0)
        return error, int(result.steps[-1]) if len(result.steps) > 1 else None, seconds, w

    print(f"bound pair to t = {T:g}: adaptive (largest step {largest}) against yoshida4")
    for tolerance in (1e-9, 1e-12, 1e-15):
        error, _, seconds, w = run_to_t("adaptive", largest, tolerance)
        print(f"  adaptive tol {tolerance:g}: energy error {error:.2e}, {w.rejected_steps} tries rejected, "
              f"{seconds:.3f}s")
    dt = largest / 4
    while dt > largest / 400:
        error, _, seconds, _ = run_to_t("yoshida4", dt)
        print(f"  yoshida4 dt {dt:.4g}: energy error {error:.2e}, {3 * round(T / dt)} evaluations, {seconds:.3f}s")
        dt /= 2


if __name__ == "__main__":
    energy_table(int(sys.argv[1]) if len(sys.argv) > 1 else 100_000)
    cost_table()
