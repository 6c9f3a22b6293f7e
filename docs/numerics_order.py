"""Makes docs/numerics-order.png: the error of the bound pair's position
after one swing (t = 18) against dt, for the fixed-step integrators, each
against a run of adaptive at tolerance 1e-16, on log-log axes with the
slopes of orders 1, 2 and 4 beside them. Prints the errors and the orders
measured between neighbouring dt.

    PYTHONPATH="$PWD/build/python" python3 docs/numerics_order.py [OUT.png]
"""

from __future__ import annotations

import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import corvanta  # noqa: E402

T = 18
DTS = [0.02, 0.01, 0.005, 0.0025]


def pair(dt: float) -> corvanta.World:
    w = corvanta.World.load(corvanta.example("bound-pair"))
    w.dt = dt
    return w


def main() -> None:
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("numerics-order.png")
    reference = pair(0.01).step(None, formula="P", integrator="adaptive", tolerance=1e-16, until=T)
    fig, ax = plt.subplots(figsize=(6.4, 4.2), dpi=100)
    for integrator, marker in (("euler", "o"), ("leapfrog", "s"), ("yoshida4", "^")):
        errors = []
        for dt in DTS:
            steps = int(round(T / dt))
            w = pair(dt).step(steps, formula="P", integrator=integrator)
            errors.append(float(np.abs(w.pos - reference.pos).max()))
        orders = [np.log2(errors[k] / errors[k + 1]) for k in range(len(DTS) - 1)]
        print(f"{integrator:9s} errors " + " ".join(f"{e:.3e}" for e in errors)
              + "  orders " + " ".join(f"{o:.2f}" for o in orders))
        ax.loglog(DTS, errors, marker=marker, label=f"{integrator} (order {np.mean(orders):.2f})")
    ax.set_xlabel("dt")
    ax.set_ylabel("largest |x - x_ref| at t = 18")
    ax.set_title("bound-pair (P), one swing: error against dt")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(out)
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
