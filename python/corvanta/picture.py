"""Pictures of a world, drawn by the runner corvanta-run (the same pixels
as its --png and --frames)."""

from __future__ import annotations

import io
import os
import subprocess
import tempfile
from pathlib import Path
from typing import TYPE_CHECKING, Optional

import numpy as np

from . import _core

if TYPE_CHECKING:
    from .world import World


def runner_path() -> Path:
    """The runner beside this package: installed, the one in the prefix's
    bin/; in the build tree, the one built with the package."""
    installed = (Path(_core.__file__).parent / _core.RUNNER_INSTALLED).resolve()
    if installed.is_file():
        return installed
    built = Path(_core.RUNNER_BUILT)
    if built.is_file():
        return built
    raise FileNotFoundError(f"corvanta-run is neither at {installed} nor at {built}")


def draw(world: "World", width: int, height: int, numbers: bool,
         trails: Optional[int], formula: str) -> tuple[bytes, np.ndarray]:
    for name, side in (("width", width), ("height", height)):
        if isinstance(side, bool) or not isinstance(side, (int, np.integer)) or not 1 <= side <= 16384:
            raise ValueError(f"{name} must be 1 to 16384 pixels, not {side!r}")
    if trails is not None and (isinstance(trails, bool) or not isinstance(trails, (int, np.integer))
                               or trails < 0):
        raise ValueError(f"trails must be None or a number of steps, 0 or more, not {trails!r}")
    with tempfile.TemporaryDirectory(prefix="corvanta-picture-") as folder:
        config = os.path.join(folder, "world.zel")
        world.save(config)
        command = [str(runner_path()), config, "-q", "--size", f"{width}x{height}"]
        if numbers:
            command.append("--numbers")
        if trails is None:
            frames = os.path.join(folder, "frames")
            command += ["-n", "0", "--frames", frames]
            png = os.path.join(frames, "frame-000000.png")
        else:
            png = os.path.join(folder, "run.png")
            command += ["-n", str(int(trails)), "-f", formula, "--png", png]
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=600)
        if done.returncode not in (0, 3):  # 3: an arithmetic error, the picture still drawn
            raise RuntimeError(f"corvanta-run failed: {done.stderr.strip()}")
        data = Path(png).read_bytes()
    from PIL import Image
    with Image.open(io.BytesIO(data)) as image:
        rgb = np.asarray(image.convert("RGB"))
    return data, rgb
