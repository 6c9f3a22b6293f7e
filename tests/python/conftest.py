"""What the Python tests share: the examples, the runner, a world of 48."""

from __future__ import annotations

import subprocess
from pathlib import Path

import numpy as np
import pytest
from hypothesis import settings

import corvanta
from corvanta.picture import runner_path

# No example database left in the checkout.
settings.register_profile("corvanta", database=None)
settings.load_profile("corvanta")

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


@pytest.fixture(scope="session")
def runner() -> Path:
    return runner_path()


def run_runner(runner: Path, *args: str) -> subprocess.CompletedProcess:
    return subprocess.run([str(runner), "-q", *args], capture_output=True, text=True, timeout=300,
                          stdin=subprocess.DEVNULL)


def crowd(live: int = 48, seed: int = 7) -> corvanta.World:
    """`live` pondons in random places in a cube of side 2 with small random
    velocities, A and B alike so that every formula moves them (seeded: the
    same every time)."""
    rng = np.random.default_rng(seed)
    w = corvanta.World.empty()
    w.a = np.full(48, 1.0)
    w.b = np.full(48, 0.5)
    w.pos = rng.uniform(-1.0, 1.0, size=(48, 3))
    w.vel = rng.uniform(-0.1, 0.1, size=(48, 3))
    flags = np.zeros(48, dtype=bool)
    flags[:live] = True
    w.live = flags
    return w


def bits(values: np.ndarray) -> bytes:
    """The 10 bytes of every 80-bit value (np.longdouble keeps 16, six of
    them padding that means nothing)."""
    flat = np.ascontiguousarray(values, dtype=np.longdouble).reshape(-1)
    return flat.view(np.uint8).reshape(-1, flat.itemsize)[:, :10].tobytes()
