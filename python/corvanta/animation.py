"""Animations of a run: the live pondons as a matplotlib 3-D scatter, one
frame after step 0 and after every ``every``-th step, shown in a notebook as
an HTML5 video (made by ffmpeg) or saved with ``Animation.save``."""

from __future__ import annotations

import shutil
import warnings
from typing import TYPE_CHECKING, Optional

import numpy as np
from matplotlib import colormaps
from matplotlib.animation import FuncAnimation
from matplotlib.figure import Figure

if TYPE_CHECKING:
    from .world import World

from .world import INTEGRATORS


def integrator_name(name: str) -> str:
    """The integrator's name as it is printed; a name that is not one is a
    ValueError naming it. Taken in any case."""
    if isinstance(name, str):
        for known in INTEGRATORS:
            if name.lower() == known:
                return known
    raise ValueError(f"integrator {name!r}: expected one of {', '.join(INTEGRATORS)}")


def _advance(world: "World", n: int, formula: str, integrator: str, threads: Optional[int]) -> None:
    world.step(n, formula=formula, threads=threads, integrator=integrator)


def _count(value, name: str, minimum: int) -> int:
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)) or value < minimum:
        raise ValueError(f"{name} must be a whole number, {minimum} or more, not {value!r}")
    return int(value)


class _Frames:
    """The positions and live flags of the world at every frame."""

    def __init__(self, world: "World", steps: int, every: int, formula: str, integrator: str,
                 threads: Optional[int]):
        w = world.copy()
        self.steps = [0]
        self.positions = [np.asarray(w.pos, dtype=float)]
        self.live = [np.array(w.live, dtype=bool)]
        self.t = [float(w.t)]
        done = 0
        while done < steps:
            n = min(every, steps - done)
            _advance(w, n, formula, integrator, threads)
            done += n
            self.steps.append(done)
            self.positions.append(np.asarray(w.pos, dtype=float))
            self.live.append(np.array(w.live, dtype=bool))
            self.t.append(float(w.t))

    def limits(self) -> tuple[np.ndarray, float]:
        """The centre and half side of a cube that holds every live pondon
        of every frame, with a margin of 10 %."""
        points = np.concatenate([p[l] for p, l in zip(self.positions, self.live)] or [np.zeros((1, 3))])
        if len(points) == 0:
            points = np.zeros((1, 3))
        low, high = points.min(axis=0), points.max(axis=0)
        centre = (low + high) / 2
        half = float((high - low).max()) / 2 * 1.1
        return centre, half if half > 0 else 1.0


def animate(world: "World", steps: int, every: int = 1, formula: str = "E", integrator: str = "euler",
            *, trails: bool = True, numbers: bool = False, interval: int = 40,
            size: tuple[float, float] = (6.0, 5.0), dpi: int = 100, threads: Optional[int] = None):
    """A matplotlib animation of ``steps`` steps of a copy of ``world`` under
    ``formula`` and ``integrator`` (the world itself is not stepped): a frame
    after step 0 and after every ``every``-th step (and after the last step),
    the live pondons as large points in a 3-D box that holds them all, each
    slot in its own colour, with the paths so far (``trails``) and the slot
    numbers (``numbers``). ``interval``: milliseconds a frame is shown.

    In a notebook the animation shows as an HTML5 video (ffmpeg makes it;
    without ffmpeg, as JavaScript frames, with a warning). ``save("run.mp4")``
    writes it as a file. ``frame_steps`` holds the step of each frame.

    An arithmetic error in a step raises StepError as :meth:`World.step`
    does; a formula or integrator that is none is a ValueError."""
    steps = _count(steps, "steps", 0)
    every = _count(every, "every", 1)
    interval = _count(interval, "interval", 1)
    integrator = integrator_name(integrator)
    frames = _Frames(world, steps, every, formula, integrator, threads)
    centre, half = frames.limits()

    figure = Figure(figsize=size, dpi=dpi)
    axes = figure.add_subplot(projection="3d")
    figure.subplots_adjust(left=0, right=1, bottom=0, top=0.94)
    for set_limits, c in zip((axes.set_xlim, axes.set_ylim, axes.set_zlim), centre):
        set_limits(c - half, c + half)
    axes.set_box_aspect((1, 1, 1), zoom=0.85)  # room for the axis labels
    axes.set_xlabel("x")
    axes.set_ylabel("y")
    axes.set_zlabel("z")
    colours = np.array([colormaps["tab20"](k % 20) for k in range(48)])
    start = frames.positions[0]
    points = axes.scatter(start[:, 0], start[:, 1], start[:, 2], s=60, depthshade=False)
    paths = [axes.plot([], [], [], lw=0.8, alpha=0.5, color=colours[k])[0] for k in range(48)]
    labels = [axes.text(0, 0, 0, str(k + 1), fontsize=8, visible=False) for k in range(48)]
    title = axes.set_title("")

    def draw(i: int):
        p, live = frames.positions[i], frames.live[i]
        points._offsets3d = (p[live, 0], p[live, 1], p[live, 2])
        points.set_color(colours[live])
        for k in range(48):
            shown = bool(live[k])
            if trails and shown:
                track = np.array([q[k] for q in frames.positions[: i + 1]])
                paths[k].set_data_3d(track[:, 0], track[:, 1], track[:, 2])
            else:
                paths[k].set_data_3d([], [], [])
            labels[k].set_visible(numbers and shown)
            if numbers and shown:
                labels[k].set_position_3d(p[k])
        title.set_text(f"{formula}, {integrator}, step {frames.steps[i]}, t = {frames.t[i]:.6g}")
        return [points, title, *paths, *labels]

    animation = PondonAnimation(figure, draw, frames=len(frames.steps), interval=interval, blit=False)
    animation.frame_steps = np.array(frames.steps)
    return animation


class PondonAnimation(FuncAnimation):
    """A FuncAnimation that shows itself in a notebook as an HTML5 video."""

    frame_steps: np.ndarray

    def save(self, filename, writer=None, *args, **kwargs):
        """As FuncAnimation.save; a ``.webm`` file gets VP9 (WebM holds no
        H.264, matplotlib's default). A .mp4 or .webm file without ffmpeg is
        a RuntimeError that says so."""
        video = str(filename).lower().endswith((".mp4", ".webm"))
        if video and writer in (None, "ffmpeg") and shutil.which("ffmpeg") is None:
            raise RuntimeError(f"writing the video {filename} needs ffmpeg, which is not installed "
                               "(on Debian: sudo apt install ffmpeg)")
        if str(filename).lower().endswith(".webm") and kwargs.get("codec") is None and writer in (None, "ffmpeg"):
            kwargs["codec"] = "libvpx-vp9"
        return super().save(filename, writer, *args, **kwargs)

    def _repr_html_(self):
        if shutil.which("ffmpeg") is not None:
            return self.to_html5_video()
        warnings.warn("ffmpeg is not installed (Debian: apt-get install ffmpeg): the animation "
                      "is shown as JavaScript frames, not as a video", RuntimeWarning, stacklevel=2)
        return self.to_jshtml()
