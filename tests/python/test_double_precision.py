"""precision="double": the double-precision step from Python, against the
runner's double run and the 80-bit step, its errors and the worlds it
refuses."""

from __future__ import annotations

import numpy as np
import pytest

import corvanta
from conftest import EXAMPLES, bits, crowd, run_runner


def double_target() -> bool:
    try:
        corvanta.World.empty().step(0, precision="double")
    except RuntimeError:
        return False
    return True


pytestmark = pytest.mark.skipif(not double_target(), reason="this machine has no AVX2 with FMA")


def test_step_is_the_runners_double_run(runner, tmp_path):
    w = corvanta.World.load(str(EXAMPLES / "se-pair.zel"))
    w.step(300, formula="SE", precision="double")
    out = tmp_path / "out.zel"
    r = run_runner(runner, str(EXAMPLES / "se-pair.zel"), "-n", "300", "-f", "SE", "--precision", "double",
                   "-o", str(out))
    assert r.returncode == 0, r.stderr
    assert "double precision" in r.stderr
    ran = corvanta.World.load(str(out))
    assert bits(w.pos) == bits(ran.pos)
    assert bits(w.vel) == bits(ran.vel)


@pytest.mark.parametrize("formula", ["E", "P", "SE", "SP"])
def test_run_follows_the_80_bit_run_and_names_its_precision(formula):
    extended = crowd(30).run(50, formula=formula, every=10)
    double = crowd(30).run(50, formula=formula, every=10, precision="double")
    assert extended.precision == "extended" and extended.vector_target == ""
    assert double.precision == "double"
    assert "AVX2" in double.vector_target
    assert list(double.steps) == [0, 10, 20, 30, 40, 50]
    assert double.positions.dtype == np.longdouble
    # The same motion to double's precision, not the same bits.
    np.testing.assert_allclose(double.positions.astype(float), extended.positions.astype(float), rtol=0, atol=1e-11)
    assert bits(double.positions[-1]) != bits(extended.positions[-1])
    # Every number of a double run is a double.
    assert np.all(double.positions.astype(float).astype(np.longdouble) == double.positions)


def test_errors_end_the_run_as_in_80_bits():
    w = crowd(12)
    pos = w.pos.copy()
    pos[8] = pos[1]
    w.pos = pos
    before = w.pos.copy()
    with pytest.raises(corvanta.StepError) as double:
        w.step(3, precision="double")
    with pytest.raises(corvanta.StepError) as extended:
        w.copy().step(3)
    assert str(double.value) == str(extended.value) == "step 1: Floating point division by zero (pondons 2 and 9)"
    assert double.value.pondons == (2, 9)
    assert bits(w.pos) == bits(before)


@pytest.mark.parametrize("spoil, named", [
    (lambda w: setattr(w, "dt", np.longdouble("1e-4000")), "the time step dt = 1E-4000"),
    (lambda w: w.__setattr__("pos", np.where(np.arange(48)[:, None] == 4, np.longdouble("1e400"), w.pos)),
     "slot 5: PosX = 1E400"),
])
def test_refuses_a_world_double_cannot_hold(spoil, named):
    w = crowd(12)
    spoil(w)
    before = w.pos.copy()
    with pytest.raises(ValueError, match=named):
        w.step(1, precision="double")
    assert bits(w.pos) == bits(before)


@pytest.mark.parametrize("precision", ["Double", "float64", None, 2])
def test_refuses_unknown_precisions(precision):
    with pytest.raises(ValueError, match="precision must be one of 'extended', 'double'"):
        crowd(4).step(1, precision=precision)


@pytest.mark.parametrize("integrator", ["leapfrog", "yoshida4", "adaptive"])
def test_runs_under_every_integrator_as_the_runner_does(tmp_path, runner, integrator):
    w = crowd(12)
    w.save(tmp_path / "in.zel")
    done = run_runner(runner, str(tmp_path / "in.zel"), "-n", "30", "--integrator", integrator,
                      "--precision", "double", "-o", str(tmp_path / "runner.zel"))
    assert done.returncode == 0, done.stderr
    double = w.copy().step(30, integrator=integrator, precision="double")
    assert double.to_bytes() == (tmp_path / "runner.zel").read_bytes()
    extended = w.copy().step(30, integrator=integrator)
    gap = np.abs(double.pos - extended.pos).max() / np.abs(extended.pos).max()
    assert 0 < gap < 1e-12


def test_euler_in_any_case_is_the_double_step():
    a = crowd(6).step(20, integrator="Euler", precision="double")
    b = crowd(6).step(20, precision="double")
    assert bits(a.pos) == bits(b.pos)
    assert a.t == b.t == crowd(6).step(20).t  # counted as the 80-bit steps count it
