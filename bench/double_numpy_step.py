"""A plain numpy float64 step of the law, the yardstick of the double path:
what someone who sweeps would write first (all pairs as 48 x 48 arrays, a
factor per pair, numpy's own sums), on the world the C++ benchmarks step
(double_step_bench --write-world FILE).

    /usr/bin/python3 bench/double_numpy_step.py WORLD.zel E|SE STEPS

prints the time a step took (the loop alone). It needs the package
corvanta (PYTHONPATH="$PWD/build/python") only to read the world.
"""

from __future__ import annotations

import sys
import time

import numpy as np

import corvanta

C = 1.924
D = 2.25


def accelerations(x: np.ndarray, a: np.ndarray, b: np.ndarray, formula: str) -> np.ndarray:
    """The acceleration of every live pondon (rows of x) from all the others:
    a factor per pair of the scalar values, then the factor times d summed
    over the other pondons (numpy's order, not the law's: a yardstick of
    speed, not of bits)."""
    d = x[:, None, :] - x[None, :, :]  # d[i, j] = x_i - x_j
    r2 = np.einsum("ijk,ijk->ij", d, d)
    np.fill_diagonal(r2, 1.0)  # no pair with itself; its factor is set to 0 below
    r = np.sqrt(r2)
    ab = a * b
    if formula == "E":
        c = np.exp(-b[None, :] / r) / np.exp(1.5 * np.log(r2)) * ab[None, :]
    else:  # SE
        q = np.sin(r * D) * C + r
        g = np.cos(r * D) * (C * D) + 1
        c = np.exp(-b[None, :] / q) * g / (np.exp(2 * np.log(q)) * np.exp(np.log(r2))) * ab[None, :]
    np.fill_diagonal(c, 0.0)
    return -np.einsum("ij,ijk->ik", c, d)


def main() -> None:
    path, formula, steps = sys.argv[1], sys.argv[2], int(sys.argv[3])
    w = corvanta.World.load(path)
    live = np.asarray(w.live)
    x = np.asarray(w.pos, dtype=np.float64)[live]
    v = np.asarray(w.vel, dtype=np.float64)[live]
    a = np.asarray(w.a, dtype=np.float64)[live]
    b = np.asarray(w.b, dtype=np.float64)[live]
    dt = float(w.dt)
    x_only = (np.arange(48)[live] < 5)[:, None] & (np.arange(3) > 0)[None, :]  # slots 1 to 5: x only
    start = time.perf_counter()
    for _ in range(steps):
        acc = accelerations(x, a, b, formula)
        acc[x_only] = 0
        v = v + acc * dt
        x = x + v * dt
    seconds = time.perf_counter() - start
    print(f"numpy {formula} {1e6 * seconds / steps:.3f} us/step (x1 {x[0, 0]!r})")


if __name__ == "__main__":
    main()
