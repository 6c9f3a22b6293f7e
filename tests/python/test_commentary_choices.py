"""A world read from a file runs under what its commentary names, as the
runner runs it; the commentary of a .zel is its .txt."""

from __future__ import annotations

import copy
import pickle
import warnings

import pytest

import corvanta
from conftest import crowd, run_runner


def saved_with(tmp_path, commentary: bytes | None, name: str = "in.zel"):
    path = tmp_path / name
    crowd(10, seed=5).save(path)
    if commentary is not None:
        (tmp_path / (name[:-4] + ".txt")).write_bytes(commentary)
    return path


@pytest.mark.parametrize("commentary, formula, integrator", [
    (None, "E", "euler"),
    (b"A ring.\r\nFormula: SP\r\nIntegrator: leapfrog\r\n", "SP", "leapfrog"),
    (b"Formula: zero", "zero", "euler"),
    (b"Integrator: YOSHIDA4  \nFormula: P\n", "P", "yoshida4"),
    (b"Formula: SP-Pondons\nFormula: SE\n", "SE", "euler"),  # the first line that names one
    (b"no lines of ours", "E", "euler"),
], ids=["none", "both", "formula", "any-case", "first-good", "neither"])
def test_load_takes_the_commentarys_formula_and_integrator(tmp_path, commentary, formula, integrator):
    w = corvanta.World.load(saved_with(tmp_path, commentary))
    assert (w.formula, w.integrator) == (formula, integrator)


def test_a_line_that_names_no_integrator_is_a_warning(tmp_path):
    path = saved_with(tmp_path, b"Formula: P\nIntegrator: rk4\n")
    with pytest.warns(UserWarning, match=r'"Integrator: rk4" names no integrator .*euler runs'):
        w = corvanta.World.load(path)
    assert (w.formula, w.integrator) == ("P", "euler")


@pytest.mark.parametrize("how", ["step", "run"])
def test_steps_run_under_the_worlds_own_unless_told(tmp_path, runner, how):
    path = saved_with(tmp_path, b"Formula: SP\nIntegrator: leapfrog\n")
    done = run_runner(runner, str(path), "-n", "40", "-o", str(tmp_path / "runner.zel"))
    assert done.returncode == 0, done.stderr
    w = corvanta.World.load(path)
    own, told, other = w.copy(), w.copy(), w.copy()
    if how == "step":
        own.step(40)
        told.step(40, formula="sp", integrator="Leapfrog")
        other.step(40, formula="E", integrator="euler")
    else:
        own_run = own.run(40, every=40)
        told.run(40, formula="SP", integrator="leapfrog", every=40)
        other.run(40, formula="E", every=40)
        assert not (own_run.energy == own_run.energy).any()  # SP has no energy: the run's own formula
    assert own.to_bytes() == told.to_bytes() == (tmp_path / "runner.zel").read_bytes()
    assert other.to_bytes() != own.to_bytes()


@pytest.mark.parametrize("kept", [
    lambda w: w.copy(), copy.copy, copy.deepcopy, lambda w: pickle.loads(pickle.dumps(w)),
], ids=["copy()", "copy.copy", "copy.deepcopy", "pickle"])
def test_copies_and_pickles_keep_them(tmp_path, kept):
    w = corvanta.World.load(saved_with(tmp_path, b"Formula: SE\nIntegrator: adaptive\n"))
    again = kept(w)
    assert (again.formula, again.integrator) == ("SE", "adaptive")
    assert again == w


def test_the_record_has_no_room_for_them(tmp_path):
    w = corvanta.World.load(saved_with(tmp_path, b"Formula: SE\n"))
    again = corvanta.World.from_bytes(w.to_bytes())
    assert (again.formula, again.integrator) == ("E", "euler")


@pytest.mark.parametrize("name, value, printed", [
    ("formula", "se", "SE"), ("formula", "ZERO", "zero"), ("integrator", "Yoshida4", "yoshida4"),
])
def test_set_in_any_case_kept_as_printed(name, value, printed):
    w = corvanta.World.empty()
    setattr(w, name, value)
    assert getattr(w, name) == printed


@pytest.mark.parametrize("name, value, error, message", [
    ("formula", "Q", ValueError, "formula 'Q': expected one of E, P, SE, SP, zero"),
    ("formula", "E\x00junk", ValueError, r"formula 'E\x00junk'"),
    ("formula", None, TypeError, "formula must be a str"),
    ("integrator", "rk4", ValueError, "integrator 'rk4': expected one of euler"),
    ("integrator", 4, TypeError, "integrator must be a str"),
])
def test_bad_names_are_refused_and_change_nothing(name, value, error, message):
    w = corvanta.World.empty()
    with pytest.raises(error) as caught:
        setattr(w, name, value)
    assert message in str(caught.value)
    assert (w.formula, w.integrator) == ("E", "euler")


def test_a_commentary_that_cannot_be_read_stops_the_load(tmp_path):
    path = saved_with(tmp_path, b"Formula: SP\n" + b"x" * (1 << 20))
    with pytest.raises(OSError, match=r"File too large.*in\.txt"):
        corvanta.World.load(path)
    w = corvanta.World.load(path, commentary=False)
    assert w == corvanta.World.from_bytes(path.read_bytes()) and w.formula == "E"


def test_read_commentary_of_a_configuration_reads_its_commentary(tmp_path):
    path = saved_with(tmp_path, b"The ring\r\nFormula: SP\r\n", "ring.zel")
    assert corvanta.read_commentary(path) == "The ring\nFormula: SP\n"
    assert corvanta.read_commentary(tmp_path / "ring.txt") == "The ring\nFormula: SP\n"
    record = path.read_bytes()
    corvanta.write_commentary(path, "new notes")  # the .txt, never the record
    assert path.read_bytes() == record
    assert (tmp_path / "ring.txt").read_bytes() == b"new notes"
    with pytest.raises(FileNotFoundError, match="other.txt"):
        corvanta.read_commentary(tmp_path / "other.zel")


@pytest.mark.parametrize("name", ["ring.dat", "ring", "ring.zel.bak", "notes.md"])
def test_a_name_that_is_neither_is_a_value_error(tmp_path, name):
    (tmp_path / name).write_bytes(b"Formula: SP\n")
    with pytest.raises(ValueError, match="neither a commentary"):
        corvanta.read_commentary(tmp_path / name)
    with pytest.raises(ValueError, match="neither a commentary"):
        corvanta.write_commentary(tmp_path / name, "x")
    assert (tmp_path / name).read_bytes() == b"Formula: SP\n"
