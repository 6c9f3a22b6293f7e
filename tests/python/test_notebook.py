"""The tour notebook runs from a clean kernel without an error, from a folder
with no examples near it, with the jupyter command the README gives."""

from __future__ import annotations

import json
import os
import shutil
import subprocess
from pathlib import Path

NOTEBOOK = Path(__file__).resolve().parents[2] / "examples" / "notebooks" / "tour.ipynb"


def jupyter() -> str:
    found = shutil.which("jupyter")
    assert found, "the jupyter command is missing (scripts/setup.sh installs jupyter-nbconvert)"
    return found


def test_tour_executes_from_another_folder(tmp_path):
    # The kernel starts in the notebook's folder, here one far from the
    # checkout: the notebook finds its examples through the package.
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    copy = elsewhere / NOTEBOOK.name
    shutil.copy(NOTEBOOK, copy)
    env = dict(os.environ)
    if env.get("PYTHONPATH"):
        env["PYTHONPATH"] = os.pathsep.join(
            str(Path(p).resolve()) for p in env["PYTHONPATH"].split(os.pathsep) if p)
    done = subprocess.run(
        [jupyter(), "nbconvert", "--to", "notebook", "--execute",
         "--ExecutePreprocessor.timeout=300", "--output", "executed", str(copy)],
        capture_output=True, text=True, timeout=600, cwd=tmp_path, env=env)
    assert done.returncode == 0, done.stderr[-4000:]
    cells = json.loads((elsewhere / "executed.ipynb").read_text())["cells"]
    outputs = [o for c in cells if c["cell_type"] == "code" for o in c["outputs"]]
    assert not [o for o in outputs if o["output_type"] == "error"]
    images = [o for o in outputs if "image/png" in o.get("data", {})]
    assert len(images) >= 3  # the world, the quantities, the paths
    videos = [o for o in outputs if "<video" in "".join(o.get("data", {}).get("text/html", ""))]
    assert len(videos) == 1  # the animation, as an HTML5 video


def test_jupyter_notebook_command_is_there():
    done = subprocess.run([jupyter(), "notebook", "--version"], capture_output=True, text=True,
                          timeout=120, stdin=subprocess.DEVNULL)
    assert done.returncode == 0, done.stderr[-2000:]
