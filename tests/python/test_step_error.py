"""An arithmetic error ends a step as it ends the runner's run."""

from __future__ import annotations

import numpy as np
import pytest

import corvanta
from conftest import crowd, run_runner


def coincident() -> corvanta.World:
    """Slots 2 and 9 at the same point: a division by zero at step 1."""
    w = crowd(12)
    pos = w.pos.copy()
    pos[8] = pos[1]
    w.pos = pos
    return w


def runaway() -> corvanta.World:
    """Slot 9 flies off so fast that its squared distance to the others
    overflows after a few steps."""
    w = crowd(12)
    vel = w.vel.copy()
    vel[8] = [np.longdouble("1e2469"), 0, 0]
    w.vel = vel
    return w


def runaway_alone() -> corvanta.World:
    """One pondon whose position overflows: no pair to name."""
    w = corvanta.World.empty()
    w.live = np.arange(48) == 5
    vel = w.vel.copy()
    vel[5] = [np.longdouble("3e4931"), 0, 0]
    w.vel = vel
    w.dt = 1
    return w


@pytest.mark.parametrize("make, formula", [(coincident, "E"), (runaway, "E"), (runaway, "SP"),
                                           (runaway_alone, "Zero")],
                         ids=["coincident-E", "runaway-E", "runaway-SP", "alone-Zero"])
def test_error_is_the_runners(tmp_path, runner, make, formula):
    start = make()
    start.save(tmp_path / "in.zel")
    done = run_runner(runner, str(tmp_path / "in.zel"), "-n", "100", "-f", formula,
                      "-o", str(tmp_path / "runner.zel"))
    assert done.returncode == 3, done.stderr
    said = done.stderr.strip().removeprefix("corvanta-run: ")
    w = start.copy()
    with pytest.raises(corvanta.StepError) as caught:
        w.step(100, formula=formula)
    error = caught.value
    assert isinstance(error, ArithmeticError)
    assert str(error) == said
    assert said.startswith(f"step {error.step}: ")
    if error.pondons is None:
        assert "pondons" not in said
    else:
        assert f"(pondons {error.pondons[0]} and {error.pondons[1]})" in said
    assert w.to_bytes() == (tmp_path / "runner.zel").read_bytes()
    # run() fails at the same step, with the samples before it.
    again = start.copy()
    with pytest.raises(corvanta.StepError) as in_run:
        again.run(100, formula=formula)
    assert (str(in_run.value), in_run.value.step) == (said, error.step)
    assert list(in_run.value.result.steps) == list(range(error.step))
    assert again.to_bytes() == w.to_bytes()


def test_cases_fail_where_meant():
    assert pytest.raises(corvanta.StepError, coincident().step, 5).value.step == 1
    late = pytest.raises(corvanta.StepError, runaway().step, 100, "SP").value
    assert late.step > 2 and late.pondons is not None and 9 in late.pondons
    assert pytest.raises(corvanta.StepError, runaway_alone().step, 100, "Zero").value.pondons is None
