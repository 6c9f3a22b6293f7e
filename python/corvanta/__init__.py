"""The Corvanta from Python: pondon worlds on the same core as the window and
the runner, the same bits, and sweeps of many runs over local cores or a Dask
cluster.

    >>> import corvanta
    >>> w = corvanta.World.easy_square()
    >>> w.step(100, formula="E")
    >>> w.pos[:4]          # slots 1 to 4

Per-slot arrays are indexed from 0: index 0 is slot 1.
"""

from ._sweep import sweep
from .commentary import read_commentary, write_commentary
from .errors import StepError
from .world import FORMULAS, RECORD_SIZE, SLOTS, RunResult, World

__all__ = ["World", "RunResult", "StepError", "sweep", "read_commentary", "write_commentary",
           "FORMULAS", "RECORD_SIZE", "SLOTS"]
