"""The package steps the same bits as corvanta-run."""

from __future__ import annotations

import numpy as np
import pytest

import corvanta
from conftest import EXAMPLES, bits, crowd, run_runner


@pytest.mark.parametrize("annihilation", [False, True], ids=["annihilation-off", "annihilation-on"])
@pytest.mark.parametrize("formula", corvanta.FORMULAS)
def test_step_1000_equals_runner(tmp_path, runner, formula, annihilation):
    start = corvanta.World.load(EXAMPLES / "annihilation.zel")
    start.annihilation = annihilation
    start.save(tmp_path / "in.zel")
    done = run_runner(runner, str(tmp_path / "in.zel"), "-n", "1000", "-f", formula,
                      "-o", str(tmp_path / "runner.zel"))
    assert done.returncode == 0, done.stderr
    w = corvanta.World.load(tmp_path / "in.zel")
    w.step(1000, formula=formula)
    w.save(tmp_path / "python.zel")
    assert (tmp_path / "python.zel").read_bytes() == (tmp_path / "runner.zel").read_bytes()


def test_annihilation_example_loses_pondons_only_when_on():
    # The example is made so that a pair meets: the test above compares both ways.
    results = {}
    for on in (False, True):
        w = corvanta.World.load(EXAMPLES / "annihilation.zel")
        w.annihilation = on
        w.step(1000)
        results[on] = int(w.live.sum())
    assert results[True] < results[False]


@pytest.mark.parametrize("formula", ["E", "SP"])
def test_run_samples_equal_stepped_copies(formula):
    w = crowd(12)
    every = 7
    result = w.copy().run(50, formula=formula, every=every)
    assert list(result.steps) == list(range(0, 51, every))
    copy = w.copy()
    for k, step in enumerate(result.steps):
        if step:
            copy.step(every, formula=formula)
        assert bits(result.positions[k]) == bits(copy.pos), f"sample at step {step}"
        measured = copy.run(0)
        assert bits(result.spread[k]) == bits(measured.spread[0])
        assert bits(result.velocity_squares[k]) == bits(measured.velocity_squares[0])


@pytest.mark.parametrize("formula", corvanta.FORMULAS)
def test_thread_counts_give_the_same_bits(tmp_path, runner, formula):
    w = crowd(48)
    one, eight = w.copy().step(300, formula, threads=1), w.copy().step(300, formula, threads=8)
    auto = w.copy().step(300, formula)
    assert one.to_bytes() == eight.to_bytes() == auto.to_bytes()
    w.save(tmp_path / "in.zel")
    done = run_runner(runner, str(tmp_path / "in.zel"), "-n", "300", "-f", formula, "--threads", "8",
                      "-o", str(tmp_path / "out.zel"))
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "out.zel").read_bytes() == one.to_bytes()


def test_x_only_slots_keep_y_and_z():
    w = crowd(48)
    before = w.pos
    w.step(20)
    after = w.pos
    assert (after[:5, 1:] == before[:5, 1:]).all()
    assert (after[5:, 1:] != before[5:, 1:]).any()
    assert (after[:5, 0] != before[:5, 0]).all()


def expected_quantities(w: corvanta.World, formula: str) -> dict:
    """The Plot page's quantities of w, worked out here in numpy (mass 1 per
    pondon; the energy's pairs with the potential of the second pondon's A
    and B, as the editor shows them)."""
    live = w.live
    r, v = w.pos[live], w.vel[live]
    a, b = w.a[live], w.b[live]
    centre = r.mean(axis=0)
    momentum = v.sum(axis=0)
    apart = np.sqrt(((r[:, None, :] - r[None, :, :]) ** 2).sum(axis=2))
    others = ~np.eye(len(r), dtype=bool)
    kinetic = (v ** 2).sum() / 2
    d = np.where(others, apart, 1)  # no pondon with itself
    if formula == "E":
        energy = kinetic - (a[None, :] * (1 - np.exp(-b[None, :] / d)))[others].sum() / 2
    elif formula == "P":
        energy = kinetic + (a[None, :] * (1 - d ** (b[None, :] / d)))[others].sum() / 2
    else:
        energy = np.longdouble("nan")
    return {
        "spread": np.sqrt(((r - centre) ** 2).sum(axis=1).mean()),
        "smallest_distance": apart[others].min(),
        "velocity_squares": (v ** 2).sum(),
        "momentum": np.sqrt((momentum ** 2).sum()),
        "momentum_x": momentum[0], "momentum_y": momentum[1], "momentum_z": momentum[2],
        "angular_momentum": np.sqrt((np.cross(r, v).sum(axis=0) ** 2).sum()),
        "energy": energy,
        # The vectors the drifts are measured by.
        "_momentum": momentum, "_angular_momentum": np.cross(r, v).sum(axis=0),
    }


def with_drifts(now: dict, first: dict) -> dict:
    """now with the drifts since first: |E - E0| / |E0|, |Δ Σv|, |Δ Σ r×v|."""
    drifts = {
        "energy_error": abs(now["energy"] - first["energy"]) / abs(first["energy"]),
        "momentum_change": np.sqrt(((now["_momentum"] - first["_momentum"]) ** 2).sum()),
        "angular_momentum_change": np.sqrt(((now["_angular_momentum"] - first["_angular_momentum"]) ** 2).sum()),
    }
    return {k: v for k, v in {**now, **drifts}.items() if not k.startswith("_")}


@pytest.mark.parametrize("formula", ["E", "P", "SE", "zero"])
def test_run_samples_every_quantity_of_the_plot_page(formula):
    w = crowd(9, seed=3)
    vel = w.vel.copy()
    vel[:5, 1:] = 0  # slots 1 to 5 move along x only
    w.vel = vel
    result = w.copy().run(30, formula=formula, every=10)
    copy = w.copy()
    first = expected_quantities(copy, formula)
    for k, step in enumerate(result.steps):
        if step:
            copy.step(10, formula=formula)
        expected = with_drifts(expected_quantities(copy, formula), first)
        assert set(expected) == set(corvanta.world.QUANTITIES)
        for name, value in expected.items():
            got = getattr(result, name)[k]
            assert getattr(result, name).dtype == np.longdouble, name
            if np.isnan(value):
                assert np.isnan(got), f"{name} at step {step}: {got}"
            else:
                assert got == pytest.approx(value, rel=1e-12, abs=1e-15), f"{name} at step {step}"
