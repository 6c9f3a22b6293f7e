"""corvanta.example finds the shipped examples from any folder; animate
makes one frame per sampled step of a copy of the world, as a video of the
size asked for."""

from __future__ import annotations

import json
import shutil
import subprocess

import numpy as np
import pytest

import corvanta
from conftest import EXAMPLES

# Animations made here and never drawn: matplotlib's warning about that is expected.
pytestmark = pytest.mark.filterwarnings("ignore:Animation was deleted without rendering")


@pytest.mark.parametrize("name", ["ring", "ring.zel", "bound-pair", "sp-cluster"])
def test_example_is_the_shipped_file(name, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # a folder with no examples near it
    path = corvanta.example(name)
    assert path.is_absolute()
    stem = name.removesuffix(".zel")
    assert path.read_bytes() == (EXAMPLES / f"{stem}.zel").read_bytes()
    assert corvanta.World.load(path) == corvanta.World.load(EXAMPLES / f"{stem}.zel")


@pytest.mark.parametrize("name, error", [
    ("rings", ValueError), ("Ring", ValueError), ("", ValueError), ("../ring", ValueError),
    ("ring.txt", ValueError), (3, TypeError)])
def test_example_refuses_what_is_no_example(name, error):
    with pytest.raises(error) as raised:
        corvanta.example(name)
    if error is ValueError:
        # The message names the bad value and every example there is.
        message = str(raised.value)
        assert repr(name) in message
        for zel in EXAMPLES.glob("*.zel"):
            assert zel.stem in message


def frames_of(video) -> tuple[int, int, int]:
    """The number of frames, the width and the height of a video file."""
    done = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=nb_read_frames,width,height", "-of", "json", str(video)],
        capture_output=True, text=True, check=True, timeout=120)
    stream = json.loads(done.stdout)["streams"][0]
    return int(stream["nb_read_frames"]), int(stream["width"]), int(stream["height"])


@pytest.mark.parametrize("steps, every, frames", [
    (100, 10, 11),   # step 0, 10, ..., 100
    (95, 10, 11),    # the last frame is after step 95
    (7, 1, 8),
    (0, 5, 1),       # the start alone
])
def test_animation_frames_are_the_sampled_steps(steps, every, frames):
    world = corvanta.World.load(EXAMPLES / "ring.zel")
    before = world.to_bytes()
    animation = corvanta.animate(world, steps, every, formula="SE")
    assert world.to_bytes() == before  # a copy was stepped
    expected = list(range(0, steps + 1, every))
    if expected[-1] != steps:
        expected.append(steps)
    assert list(animation.frame_steps) == expected
    assert len(expected) == frames


@pytest.mark.parametrize("integrator", corvanta.INTEGRATORS)
def test_animation_last_frame_holds_the_stepped_world(integrator):
    world = corvanta.World.load(EXAMPLES / "annihilation.zel")
    animation = corvanta.animate(world, 1000, 100, formula="E", integrator=integrator)
    animation._func(len(animation.frame_steps) - 1)  # draw the last frame
    # The frames' stepping in pieces gives what one call of 1000 steps gives.
    stepped = world.copy().step(1000, formula="E", integrator=integrator)
    points = animation._fig.axes[0].collections[0]
    xs, ys, zs = points._offsets3d
    live = stepped.live
    assert live.sum() < world.live.sum()  # the pair vanished: it is not drawn
    want = stepped.pos[live].astype(float)
    np.testing.assert_array_equal(np.column_stack([xs, ys, zs]), want)


needs_ffmpeg = pytest.mark.skipif(shutil.which("ffmpeg") is None or shutil.which("ffprobe") is None,
                                  reason="ffmpeg is not installed (scripts/setup.sh installs it)")


@needs_ffmpeg
@pytest.mark.parametrize("suffix", [".mp4", ".webm"])
def test_saved_animation_has_a_frame_per_sample_at_the_figure_size(tmp_path, suffix):
    world = corvanta.World.load(EXAMPLES / "ring.zel")
    animation = corvanta.animate(world, 60, 5, formula="E", size=(4.0, 3.0), dpi=80)
    video = tmp_path / f"ring{suffix}"
    animation.save(video, writer="ffmpeg", fps=10)
    assert frames_of(video) == (13, 320, 240)


@pytest.mark.parametrize("suffix", [".mp4", ".webm"])
def test_saving_a_video_without_ffmpeg_says_so(tmp_path, monkeypatch, suffix):
    animation = corvanta.animate(corvanta.World.easy_square(), 4, 2, size=(2.0, 2.0))
    monkeypatch.setenv("PATH", str(tmp_path / "no-tools"))
    with pytest.raises(RuntimeError, match="needs ffmpeg, which is not installed"):
        animation.save(tmp_path / f"square{suffix}")
    assert not (tmp_path / f"square{suffix}").exists()


@needs_ffmpeg
def test_animation_shows_as_an_html5_video():
    animation = corvanta.animate(corvanta.World.easy_square(), 20, 5, formula="E", size=(3.0, 3.0))
    html = animation._repr_html_()
    assert "<video" in html and "base64" in html


@pytest.mark.parametrize("arguments, message", [
    ((10, 1), "integrator 'rk4'"),
    ((-1, 1), "steps must be"),
    ((10, 0), "every must be"),
    ((10, True), "every must be"),
])
def test_animation_refuses_bad_values(arguments, message):
    integrator = "rk4" if "integrator" in message else "euler"
    with pytest.raises(ValueError, match=message):
        corvanta.animate(corvanta.World.easy_square(), *arguments, integrator=integrator)


def test_animation_takes_the_integrator_in_any_case():
    a = corvanta.animate(corvanta.World.easy_square(), 10, 5, integrator="Euler")
    assert list(a.frame_steps) == [0, 5, 10]


def test_animation_stops_at_an_arithmetic_error():
    world = corvanta.World.empty()
    live = np.zeros(48, dtype=bool)
    live[:2] = True
    world.live = live
    world.a = np.full(48, 1.0)
    world.b = np.full(48, 1.0)  # two pondons in one place: the pair's distance is 0
    with pytest.raises(corvanta.StepError):
        corvanta.animate(world, 10, 1, formula="E")
