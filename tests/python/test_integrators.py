"""The integrators from Python: the runner's bits, names in any case, runs
to a time, and the reversal that brings a time-reversible run back."""

from __future__ import annotations

import numpy as np
import pytest

import corvanta
from conftest import EXAMPLES, bits, crowd, run_runner


@pytest.mark.parametrize("integrator", corvanta.INTEGRATORS)
def test_steps_equal_the_runners(tmp_path, runner, integrator):
    w = crowd(24)
    w.save(tmp_path / "in.zel")
    done = run_runner(runner, str(tmp_path / "in.zel"), "-n", "40", "-f", "SP", "--integrator", integrator,
                      "-o", str(tmp_path / "runner.zel"))
    assert done.returncode == 0, done.stderr
    # In pieces, threads changing between them: what the integrator keeps
    # between calls changes no bit.
    w.step(15, formula="SP", integrator=integrator.upper(), threads=1)
    w.step(25, formula="SP", integrator=integrator, threads=8)
    assert w.to_bytes() == (tmp_path / "runner.zel").read_bytes()


@pytest.mark.parametrize("call", ["step", "run"])
def test_bad_names_and_values_are_refused_naming_them(call):
    w = crowd(4)
    go = getattr(w, call)
    with pytest.raises(ValueError, match=r"integrator 'rk\\x00x': expected one of euler, leapfrog, yoshida4, adaptive"):
        go(1, integrator="rk\0x")
    with pytest.raises(TypeError, match="integrator must be a str"):
        go(1, integrator=None)
    with pytest.raises(ValueError, match="tolerance must be a number above 0"):
        go(1, integrator="adaptive", tolerance=0.0)
    with pytest.raises(ValueError, match="until must be a finite number"):
        go(1, until=float("inf"))
    with pytest.raises(TypeError, match="n must be given unless until is"):
        go(None)
    assert w.t == 0


def test_run_until_a_time_samples_t():
    w = corvanta.World.load(EXAMPLES / "bound-pair.zel")
    fixed = w.copy().run(formula="P", until=0.505, integrator="leapfrog")
    assert fixed.steps[-1] == 51  # the first step with t >= 0.505
    assert fixed.t[-1] >= np.longdouble("0.505") > fixed.t[-2]
    adaptive = w.copy()
    result = adaptive.run(formula="P", until=0.055, integrator="adaptive")
    assert adaptive.t == np.longdouble(0.055)  # the last step ends on it (the double until was given)
    assert list(result.steps) == list(range(7))
    assert bits(result.t[-1]) == bits(adaptive.t)


@pytest.mark.parametrize("integrator, returns", [("leapfrog", True), ("yoshida4", True), ("euler", False)])
def test_reverse_retraces_a_time_reversible_run(integrator, returns):
    start = corvanta.World.load(EXAMPLES / "bound-pair.zel")
    w = start.copy().step(1000, formula="P", integrator=integrator)
    w.reverse().step(1000, formula="P", integrator=integrator)
    gap = np.abs((w.pos - start.pos)[5:7]).max() / np.abs(start.pos).max()
    assert (gap < 1e-15) == returns, gap


def test_run_samples_the_drift_since_its_first_sample():
    w = corvanta.World.load(EXAMPLES / "bound-pair.zel")
    drift = {}
    for integrator in ("euler", "leapfrog"):
        r = w.copy().run(1000, formula="P", integrator=integrator, every=100)
        assert r.energy_error[0] == 0 and r.momentum_change[0] == 0
        assert bits(r.energy_error[-1]) == bits(abs(r.energy[-1] - r.energy[0]) / abs(r.energy[0]))
        drift[integrator] = float(r.energy_error[-1])
    assert 0 < drift["leapfrog"] < drift["euler"] / 100


def test_rejected_steps_count_adaptives_tries():
    w = corvanta.World.load(EXAMPLES / "bound-pair.zel")
    w.dt = 0.9  # a twentieth of a swing: the controller must come down from it
    w.step(200, formula="P", integrator="adaptive", tolerance=1e-12)
    assert w.rejected_steps > 0
    fixed = corvanta.World.load(EXAMPLES / "bound-pair.zel").step(200, formula="P", integrator="leapfrog")
    assert fixed.rejected_steps == 0
