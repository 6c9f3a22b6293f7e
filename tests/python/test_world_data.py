"""The world's bytes, arrays and files: kept bit for bit, and clear errors."""

from __future__ import annotations

import struct

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

import corvanta
from conftest import EXAMPLES, bits, crowd

RECORD = corvanta.RECORD_SIZE
A_OFFSET, POS_X_OFFSET, PRESENT_OFFSET = 24, 984, 3864


@settings(max_examples=200, deadline=None)
@given(st.binary(min_size=RECORD, max_size=RECORD))
def test_any_record_round_trips(data):
    assert corvanta.World.from_bytes(data).to_bytes() == data


def ten_bytes(mantissa: int, exponent: int) -> bytes:
    return struct.pack("<QH", mantissa, exponent)


SPECIAL = {
    "quiet NaN": ten_bytes(0xC000000000000001, 0x7FFF),
    "signalling NaN": ten_bytes(0x8000000000000001, 0xFFFF),
    "+inf": ten_bytes(0x8000000000000000, 0x7FFF),
    "-inf": ten_bytes(0x8000000000000000, 0xFFFF),
    "pseudo-denormal": ten_bytes(0x8000000000000000, 0x0000),
    "unnormal": ten_bytes(0x0000000000000001, 0x4000),
    "-0": ten_bytes(0, 0x8000),
}


@pytest.mark.parametrize("name", SPECIAL)
def test_special_patterns_are_kept_in_bytes_and_arrays(name):
    data = bytearray(corvanta.World.easy_square().to_bytes())
    data[A_OFFSET:A_OFFSET + 10] = SPECIAL[name]
    data[POS_X_OFFSET + 10:POS_X_OFFSET + 20] = SPECIAL[name]
    w = corvanta.World.from_bytes(bytes(data))
    assert w.to_bytes() == bytes(data)
    assert bits(w.a[0]) == SPECIAL[name]
    assert bits(w.pos[1, 0]) == SPECIAL[name]
    # Through the arrays and back: the same bits.
    again = corvanta.World.easy_square()
    again.a, again.pos = w.a, w.pos
    assert again.to_bytes() == bytes(data)


def test_numbers_are_80_bit():
    w = corvanta.World.easy_square()
    third = np.longdouble(1) / np.longdouble(3)
    w.dt = third
    assert w.dt == third and w.dt != np.longdouble(float(third))
    pos = w.pos.copy()
    pos[0, 0] = third
    w.pos = pos
    assert w.pos[0, 0] == third and w.pos.dtype == np.longdouble


@pytest.mark.parametrize("length", [0, 1, RECORD - 1, RECORD + 1, 2 * RECORD])
def test_bad_lengths_are_value_errors(length):
    with pytest.raises(ValueError, match=f"3912 bytes, not {length}"):
        corvanta.World.from_bytes(b"\0" * length)


@pytest.mark.parametrize("value", ["text", 3912, None, [0] * RECORD])
def test_bad_types_are_type_errors(value):
    with pytest.raises(TypeError):
        corvanta.World.from_bytes(value)


@pytest.mark.parametrize("name, value, error", [
    ("a", np.zeros(47), ValueError),
    ("b", np.zeros((48, 1)), ValueError),
    ("pos", np.zeros((48,)), ValueError),
    ("vel", np.zeros((3, 48)), ValueError),
    ("live", np.ones(49, dtype=bool), ValueError),
    ("live", np.ones(48), TypeError),
    ("pos", np.full((48, 3), "1"), TypeError),
    ("a", np.zeros(48, dtype=complex), TypeError),
])
def test_bad_shapes_and_types_are_refused_and_change_nothing(name, value, error):
    w = corvanta.World.easy_square()
    before = w.to_bytes()
    with pytest.raises(error, match=name):
        setattr(w, name, value)
    assert w.to_bytes() == before


# Each array's columns and where the record holds them (10 bytes a value).
RECORD_COLUMNS = {
    "a": [24], "b": [504], "pos": [984, 1464, 1944], "vel": [2424, 2904, 3384],
    "dt": [10], "annihilation_distance": [0],
}


@pytest.mark.parametrize("name", RECORD_COLUMNS)
def test_each_number_goes_to_its_place_in_the_record(name):
    offsets = RECORD_COLUMNS[name]
    w = corvanta.World.empty()
    single = name in ("dt", "annihilation_distance")
    shape = () if single else (48,) if len(offsets) == 1 else (48, len(offsets))
    # Every value its own: slot i's column k holds k + (i + 1) / 64.
    values = (np.arange(len(offsets), dtype=np.longdouble)
              + (np.arange(1, 49, dtype=np.longdouble) / 64)[:, None])
    values = np.longdouble(1) / 3 if single else values.reshape(shape)
    setattr(w, name, values)
    data = w.to_bytes()
    for k, offset in enumerate(offsets):
        column = np.atleast_1d(values if single else values.reshape(48, -1)[:, k])
        assert data[offset:offset + 10 * column.size] == bits(column), (name, k)
    again = corvanta.World.from_bytes(data)
    assert bits(getattr(again, name)) == bits(values)
    assert getattr(again, name).shape == shape and getattr(again, name).dtype == np.longdouble


def test_live_flags_go_to_their_bytes():
    w = corvanta.World.empty()
    w.live = np.arange(48) % 3 == 1
    data = w.to_bytes()
    assert data[PRESENT_OFFSET:PRESENT_OFFSET + 48] == bytes(int(i % 3 == 1) for i in range(48))
    assert (corvanta.World.from_bytes(data).live == (np.arange(48) % 3 == 1)).all()
    w.annihilation = True
    assert w.to_bytes()[20] == 1 and corvanta.World.from_bytes(w.to_bytes()).annihilation


def test_assigned_arrays_reach_the_record_and_the_step():
    w = corvanta.World.empty()
    w.live = np.arange(48) < 2
    w.a = np.full(48, 1.0)
    w.b = np.full(48, 0.5)
    pos = np.zeros((48, 3))
    pos[0, 0], pos[1, 0] = -0.5, 0.5
    w.pos = pos
    data = w.to_bytes()
    assert data[PRESENT_OFFSET:PRESENT_OFFSET + 3] == b"\1\1\0"
    assert w == corvanta.World.from_bytes(data)
    w.step(10)
    assert w.pos[0, 0] != -0.5 and w.pos[1, 0] != 0.5  # the next-step copies followed


def test_files(tmp_path):
    w = corvanta.World.load(EXAMPLES / "ring.zel")
    assert w.to_bytes() == (EXAMPLES / "ring.zel").read_bytes()
    w.step(5)
    w.save(tmp_path / "out.zel")
    assert (tmp_path / "out.zel").read_bytes() == w.to_bytes()
    assert corvanta.World.load(str(tmp_path / "out.zel")) == w
    odd = tmp_path / "caf\xe9.zel".encode("latin-1").decode("utf-8", "surrogateescape")
    w.save(odd)
    assert corvanta.World.load(odd) == w


def test_file_errors_name_the_file_and_why(tmp_path):
    short = tmp_path / "short.zel"
    short.write_bytes(b"\0" * 100)
    with pytest.raises(ValueError, match=r"Read beyond end of file: .*short\.zel"):
        corvanta.World.load(short)
    with pytest.raises(OSError, match=r"File not found: .*missing\.zel"):
        corvanta.World.load(tmp_path / "missing.zel")
    with pytest.raises(OSError, match=str(tmp_path)):
        corvanta.World.load(tmp_path)
    with pytest.raises(OSError, match=r"nofolder"):
        corvanta.World.easy_square().save(tmp_path / "nofolder" / "x.zel")


def test_copy_is_independent():
    w = corvanta.World.easy_square()
    c = w.copy()
    c.step(10)
    assert c != w and w == corvanta.World.easy_square()


def test_commentary_keeps_its_bytes(tmp_path):
    path = tmp_path / "note.txt"
    raw = b"first line\r\nzweite Zeile \xfc\nthird\r"
    corvanta.write_commentary(path, raw)
    assert path.read_bytes() == raw
    assert corvanta.read_commentary(path) == "first line\nzweite Zeile \u00fc\nthird\n"
    corvanta.write_commentary(path, "\u00e9t\u00e9\nsecond")
    assert path.read_bytes() == "\u00e9t\u00e9\r\nsecond".encode("utf-8")
    assert corvanta.read_commentary(path) == "\u00e9t\u00e9\nsecond"
    with pytest.raises(FileNotFoundError):
        corvanta.read_commentary(tmp_path / "none.txt")
    with pytest.raises(TypeError):
        corvanta.write_commentary(path, 5)


def test_picture_shows_each_live_pondon(runner):
    w = corvanta.World.load(EXAMPLES / "ring.zel")
    png, rgb = w.picture(width=300, height=200)
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and rgb.shape == (200, 300, 3)
    lime = (rgb == [0, 255, 0]).all(axis=2).sum()
    assert lime == int(w.live.sum())
    assert w._repr_png_()[:8] == b"\x89PNG\r\n\x1a\n"
    _, traced = w.picture(width=300, height=200, trails=200)
    assert (traced != rgb).any()


@pytest.mark.parametrize("name", ["a", "b", "pos", "vel", "live"])
def test_arrays_handed_out_are_read_only(name):
    w = crowd(6)
    before = w.to_bytes()
    array = getattr(w, name)
    assert not array.flags.writeable
    with pytest.raises(ValueError, match="read-only"):
        array[0] = array[1]
    assert w.to_bytes() == before
    # The way the docstring gives: change a copy, assign it whole.
    changed = array.copy()
    changed[0] = not changed[0] if name == "live" else changed[0] + 1
    setattr(w, name, changed)
    assert w.to_bytes() != before and (getattr(w, name) == changed).all()


@pytest.mark.parametrize("value", ["false", "", "True", 0, 1, None, np.int64(1), np.array([True])],
                         ids=repr)
def test_annihilation_takes_only_bools(value):
    w = corvanta.World.easy_square()
    with pytest.raises(TypeError, match="annihilation needs True or False"):
        w.annihilation = value
    assert not w.annihilation


@pytest.mark.parametrize("value", [True, False, np.True_, np.False_], ids=repr)
def test_annihilation_bools(value):
    w = corvanta.World.easy_square()
    w.annihilation = value
    assert w.annihilation is bool(value) and w.to_bytes()[20] == int(bool(value))


@pytest.mark.parametrize("name, value", [
    ("pos", np.ma.masked_array(np.ones((48, 3)), mask=np.eye(48, 3, dtype=bool))),
    ("a", np.ma.masked_array(np.ones(48), mask=False)),  # even with nothing masked
    ("live", np.ma.masked_array(np.ones(48, dtype=bool), mask=np.arange(48) == 3)),
    ("dt", np.ma.masked),
    ("annihilation_distance", np.ma.masked_array(0.5, mask=False)),
])
def test_masked_arrays_are_refused(name, value):
    w = corvanta.World.easy_square()
    before = w.to_bytes()
    with pytest.raises(TypeError, match=f"{name} takes no masked array"):
        setattr(w, name, value)
    assert w.to_bytes() == before


LARGEST = 2**63 - 1


@pytest.mark.parametrize("call, error, message", [
    (lambda w: w.step(2**63), ValueError, f"n must be 0 to {LARGEST}, not {2**63}"),
    (lambda w: w.step(np.uint64(2**64 - 1)), ValueError, f"n must be 0 to {LARGEST}, not {2**64 - 1}"),
    (lambda w: w.step(-1), ValueError, f"n must be 0 to {LARGEST}, not -1"),
    (lambda w: w.step(10**20), ValueError, f"n must be 0 to {LARGEST}"),
    (lambda w: w.step(2.0), TypeError, "n must be an integer, not float"),
    (lambda w: w.step(1, formula=None), TypeError, "formula must be a str, one of E, P, SE, SP, zero; not NoneType"),
    (lambda w: w.step(1, formula=b"E"), TypeError, "formula must be a str"),
    (lambda w: w.step(1, formula="E\x00junk"), ValueError, "formula 'E\\x00junk': expected one of E, P, SE, SP, zero"),
    (lambda w: w.step(1, formula="Q"), ValueError, "formula 'Q': expected one of E, P, SE, SP, zero"),
    (lambda w: w.run(2**63), ValueError, f"n must be 0 to {LARGEST}"),
    (lambda w: w.run(10, every=0), ValueError, f"every must be 1 to {LARGEST}, not 0"),
    (lambda w: w.run(10, every=2**64), ValueError, "every must be 1 to"),
    (lambda w: w.run(10, formula=None), TypeError, "formula must be a str"),
    (lambda w: w.step(1, threads=0), ValueError, "threads must be None or 1 to 64"),
])
def test_bad_step_arguments_name_the_argument_and_its_range(call, error, message):
    w = crowd(6)
    before = w.to_bytes()
    with pytest.raises(error) as caught:
        call(w)
    assert message in str(caught.value)
    assert "incompatible" not in str(caught.value)
    assert w.to_bytes() == before


def test_a_count_at_the_top_of_the_range_is_taken():
    # Taken (and so begun): only a world that fails at once returns.
    w = crowd(6)
    pos = w.pos.copy()
    pos[1] = pos[0]
    w.pos = pos
    with pytest.raises(corvanta.StepError):
        w.step(np.uint64(LARGEST))


def test_a_path_with_a_nul_is_refused(tmp_path):
    (tmp_path / "ring.zel").write_bytes((EXAMPLES / "ring.zel").read_bytes())
    for call in (corvanta.World.load, corvanta.World.easy_square().save):
        with pytest.raises(ValueError, match=r"ring\.zel\\x00junk' holds a NUL"):
            call(str(tmp_path / "ring.zel\0junk"))
    assert (tmp_path / "ring.zel").read_bytes() == (EXAMPLES / "ring.zel").read_bytes()
