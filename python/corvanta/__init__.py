"""The Corvanta from Python: pondon worlds on the same core as the window and
the runner, the same bits, and sweeps of many runs over local cores or a Dask
cluster.

    >>> import corvanta
    >>> w = corvanta.World.easy_square()
    >>> w.step(100, formula="E")
    >>> w.pos[:4]          # slots 1 to 4

Per-slot arrays are indexed from 0: index 0 is slot 1.
"""

from pathlib import Path

from ._sweep import sweep
from .commentary import read_commentary, write_commentary
from .errors import StepError
from .world import DEFAULT_TOLERANCE, FORMULAS, INTEGRATORS, RECORD_SIZE, SLOTS, RunResult, World

__all__ = ["World", "RunResult", "StepError", "sweep", "read_commentary", "write_commentary",
           "example", "animate", "DEFAULT_TOLERANCE", "FORMULAS", "INTEGRATORS", "RECORD_SIZE", "SLOTS"]


def _examples_folder() -> Path:
    """The folder of the shipped examples: installed, share/corvanta/examples
    of the package's prefix; in the build tree, the source's examples/."""
    from . import _places
    if _places.EXAMPLES_BUILT:  # the build tree's copy of the package
        return Path(_places.EXAMPLES_BUILT)
    installed = (Path(__file__).parent / _places.EXAMPLES_INSTALLED).resolve()
    if not installed.is_dir():
        raise FileNotFoundError(f"the examples are not installed: {installed} is not there")
    return installed


def example(name: str) -> Path:
    """The path of a shipped example configuration, by its name with or
    without ``.zel``: ``example("ring")`` is ``.../examples/ring.zel``, for
    ``World.load`` or a sweep, from any folder. An unknown name is a
    ValueError that lists the examples."""
    if not isinstance(name, str):
        raise TypeError(f"example name must be a str, not {type(name).__name__}")
    folder = _examples_folder()
    names = sorted(p.stem for p in folder.glob("*.zel"))
    stem = name[:-4] if name.lower().endswith(".zel") else name
    if stem not in names:
        raise ValueError(f"example {name!r}: expected one of {', '.join(names)}")
    return folder / f"{stem}.zel"


def animate(world: "World", steps: int, every: int = 1, formula: str = "E", integrator: str = "euler",
            **options):
    """An animation of ``steps`` steps of a copy of ``world`` (the world
    itself is not stepped), one frame after step 0 and every ``every``-th
    step; see :func:`corvanta.animation.animate`."""
    from .animation import animate as _animate
    return _animate(world, steps, every, formula=formula, integrator=integrator, **options)
