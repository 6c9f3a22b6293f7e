"""The sweep command's table: written the safe write's way, refused before
any run where it would land on an input or another output, kept in a
journal until it is written."""

from __future__ import annotations

import csv
import json
import os
import signal
import subprocess
import sys
import textwrap
import time
from pathlib import Path

import pytest

from sweep_support import (DEADLINE, command, copy_example, failing_world, in_private_tmpfs,
                           run_sweep, sweep_file, wait_for_rows)

# Runs that would take days: a refusal that came after them would time out.
FOREVER = 10**12


# ----------------------------------------------------------- the target's kind

TARGETS = {
    "new file": """
        out = "new.csv"
        before = None
        """,
    "symbolic link": """
        open("real.csv", "w").write("old")
        os.symlink("real.csv", "link.csv")
        out = "link.csv"
        """,
    "hard link": """
        open("a.csv", "w").write("old")
        os.link("a.csv", "b.csv")
        out = "a.csv"
        """,
    "FIFO": """
        import threading
        os.mkfifo("pipe")
        got = []
        def read():
            with open("pipe", "rb") as f:
                got.append(f.read())
        reader = threading.Thread(target=read)
        reader.start()
        out = "pipe"
        """,
    "character device": """
        os.mknod("null", 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        out = "null"
        """,
}


@pytest.mark.parametrize("kind", TARGETS)
def test_table_is_written_the_safe_writes_way(tmp_path, kind):
    """A link followed, hard links kept, a FIFO and a device written as they
    are (never replaced by a regular file), no temporary left."""
    folder = tmp_path / "private"
    folder.mkdir()
    result = in_private_tmpfs(folder, f"""
        import shutil
        shutil.copyfile({str(Path(__file__).parents[2] / 'examples' / 'ring.zel')!r}, "ring.zel")
        open("s.toml", "w").write('worlds = ["ring.zel"]\\nformulas = ["E", "SE"]\\nsteps = 30\\n')
        reference = sweep("s.toml", "--out", "reference.csv")
        {textwrap.indent(textwrap.dedent(TARGETS[kind]).strip(), ' ' * 8).lstrip()}
        outcome = sweep("s.toml", "--out", out)
        result = {{"reference": reference, "outcome": outcome,
                  "expected": worlds_read(open("reference.csv", "rb").read()), "names": sorted(os.listdir("."))}}
        if {kind!r} == "new file":
            result["got"] = worlds_read(open(out, "rb").read())
        elif {kind!r} == "symbolic link":
            result["link"] = os.path.islink("link.csv")
            result["got"] = worlds_read(open("real.csv", "rb").read())
        elif {kind!r} == "hard link":
            result["links"] = os.stat("a.csv").st_nlink
            result["same"] = os.stat("a.csv").st_ino == os.stat("b.csv").st_ino
            result["got"] = worlds_read(open("b.csv", "rb").read())
        elif {kind!r} == "FIFO":
            reader.join(30)
            result["fifo"] = stat.S_ISFIFO(os.lstat("pipe").st_mode)
            result["got"] = worlds_read(got[0]) if got else []
        else:
            st = os.lstat("null")
            result["device"] = stat.S_ISCHR(st.st_mode) and st.st_rdev == os.makedev(1, 3)
            result["got"] = None  # what a device keeps is not there to read
        """)
    assert result["reference"]["code"] == 0, result["reference"]["err"]
    assert result["outcome"]["code"] == 0, result["outcome"]["err"]
    # A table in a file names its final worlds, saved beside it; beside a
    # FIFO or a device there is no place for them, and the command says so.
    file_like = kind not in ("FIFO", "character device")
    assert ("the final worlds are not kept" in result["outcome"]["err"]) != file_like, result["outcome"]["err"]
    if not file_like:
        header, *rows = result["expected"]
        result["expected"] = [header] + [row[:-1] + [""] for row in rows]
    if result["got"] is not None:
        assert result["got"] == result["expected"]
    # No temporary and no journal left beside it.
    assert not [n for n in result["names"] if n.startswith(".") or n.endswith(".journal")], result["names"]
    if kind == "symbolic link":
        assert result["link"]
    if kind == "hard link":
        assert result["links"] == 2 and result["same"]
    if kind == "FIFO":
        assert result["fifo"]
    if kind == "character device":
        assert result["device"]


# ----------------------------------------------------------- outputs on inputs

def _clash_folder(tmp_path: Path) -> Path:
    copy_example(tmp_path, "ring.zel")
    copy_example(tmp_path, "ring.zel", "t.csv.journal")
    (tmp_path / "fin").mkdir()
    os.link(tmp_path / "ring.zel", tmp_path / "fin" / "linked.zel")
    os.symlink("sweep.toml", tmp_path / "to-sweep.csv")
    sweep_file(tmp_path, ["ring.zel", "t.csv.journal"], formulas=("E", "SE"), steps=FOREVER)
    return tmp_path


@pytest.mark.parametrize("args, said", [
    (["--out", "ring.zel"], "--out ring.zel would overwrite the input world"),
    (["--out", "fin/linked.zel"], "--out fin/linked.zel would overwrite the input world"),  # a hard link
    (["--out", "sweep.toml"], "would overwrite the sweep file"),
    (["--out", "./sweep.toml"], "would overwrite the sweep file"),
    (["--out", "to-sweep.csv"], "would overwrite the sweep file"),  # a symbolic link
    (["--out", "t.csv"], "the journal t.csv.journal would overwrite the input world"),
    (["--out", "out/run-000002.zel", "--worlds", "out"], "the final world of run 2"),
    (["--out", "out", "--worlds", "./out"], "the final worlds' folder ./out would overwrite --out out"),
])
def test_outputs_that_would_overwrite_an_input_or_each_other_are_refused(tmp_path, args, said):
    folder = _clash_folder(tmp_path)
    before = {p: p.read_bytes() for p in folder.rglob("*") if p.is_file()}
    done = run_sweep("sweep.toml", "-q", *args, cwd=folder)
    assert done.returncode == 2, done.stderr
    assert said in done.stderr and "Traceback" not in done.stderr
    assert {p: p.read_bytes() for p in folder.rglob("*") if p.is_file()} == before
    assert not (folder / "out").exists() and not list(folder.glob("*.csv.journal"))[1:]


@pytest.mark.parametrize("present, formulas, refused", [
    (["run-000000.zel"], ("E",), "run 0"),
    (["a.zel", "run-000005.zel"], ("E", "SE", "P"), "run 5"),  # the glob's second name, sixth run
    (["a.zel", "run-000005.zel"], ("E", "SE"), None),  # four runs: run-000005 is not written
])
def test_a_glob_input_the_runs_would_overwrite_is_refused(tmp_path, present, formulas, refused):
    (tmp_path / "fin").mkdir()
    for name in present:
        copy_example(tmp_path / "fin", "ring.zel", name)
    sweep_file(tmp_path, ["fin/*.zel"], formulas=formulas, steps=FOREVER if refused else 5)
    before = {n: (tmp_path / "fin" / n).read_bytes() for n in present}
    done = run_sweep("sweep.toml", "--out", "t.csv", "--worlds", "fin", "-q", cwd=tmp_path)
    if refused is None:
        assert done.returncode == 0, done.stderr
        return
    assert done.returncode == 2, done.stderr
    assert f"the final world of run {refused[4:]}" in done.stderr and "would overwrite the input world" in done.stderr
    assert {n: (tmp_path / "fin" / n).read_bytes() for n in present} == before
    assert sorted(os.listdir(tmp_path / "fin")) == sorted(present)


# ----------------------------------------------------------- the final worlds

@pytest.mark.parametrize("out, folder", [
    ("t.csv", "t-worlds"),
    ("sub/T.CSV", "sub/T-worlds"),
    ("table", "table-worlds"),
    (".csv", ".csv-worlds"),
])
def test_final_worlds_are_saved_beside_the_table_and_named_in_it(tmp_path, out, folder):
    copy_example(tmp_path, "bound-pair.zel")
    (tmp_path / "sub").mkdir()
    sweep_file(tmp_path, ["bound-pair.zel"], formulas=("E", "P"), steps=25)
    done = run_sweep("sweep.toml", "--out", out, "-q", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    with open(tmp_path / out, newline="") as f:
        finals = [row["final"] for row in csv.DictReader(f)]
    assert finals == [f"{folder}/run-000000.zel", f"{folder}/run-000001.zel"]
    for final, formula in zip(finals, ("E", "P")):
        alone = subprocess.run([sys.executable, "-c", "import sys, corvanta; w = corvanta.World.load(sys.argv[1]); "
                                "sys.stdout.write(w.step(25, sys.argv[2]).to_bytes().hex())",
                                str(tmp_path / "bound-pair.zel"), formula], capture_output=True, text=True,
                               check=True, timeout=DEADLINE)
        assert (tmp_path / final).read_bytes().hex() == alone.stdout


def test_a_worlds_folder_that_cannot_be_made_ends_the_command_before_the_runs(tmp_path):
    copy_example(tmp_path, "ring.zel")
    (tmp_path / "t-worlds").write_text("a file in the folder's place")
    sweep_file(tmp_path, ["ring.zel"], steps=FOREVER)
    done = run_sweep("sweep.toml", "--out", "t.csv", "-q", cwd=tmp_path)
    assert done.returncode == 2, done.stderr
    assert "cannot keep the final worlds in t-worlds" in done.stderr and "Traceback" not in done.stderr
    assert sorted(os.listdir(tmp_path)) == ["ring.zel", "sweep.toml", "t-worlds"]
    assert (tmp_path / "t-worlds").read_text() == "a file in the folder's place"


# ----------------------------------------------------------- the target checked first

@pytest.mark.parametrize("out, said", [
    ("folder", "Is a directory"),
    ("missing/t.csv", "File not found"),
])
def test_a_target_that_cannot_be_written_ends_the_command_before_the_runs(tmp_path, out, said):
    copy_example(tmp_path, "ring.zel")
    (tmp_path / "folder").mkdir()
    sweep_file(tmp_path, ["ring.zel"], steps=FOREVER)
    done = run_sweep("sweep.toml", "--out", out, "-q", cwd=tmp_path)
    assert done.returncode == 2, done.stderr
    assert said in done.stderr and out in done.stderr and "Traceback" not in done.stderr
    assert sorted(os.listdir(tmp_path)) == ["folder", "ring.zel", "sweep.toml"]


def test_a_read_only_place_ends_the_command_before_the_runs(tmp_path):
    folder = tmp_path / "private"
    folder.mkdir()
    result = in_private_tmpfs(folder, f"""
        import shutil
        shutil.copyfile({str(Path(__file__).parents[2] / 'examples' / 'ring.zel')!r}, "ring.zel")
        open("s.toml", "w").write('worlds = ["ring.zel"]\\nsteps = {FOREVER}\\n')
        os.mkdir("ro")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "ro", "corvanta-ro", "ro"], check=True)
        result = sweep("s.toml", "--out", "ro/t.csv")
        """)
    assert result["code"] == 2, result["err"]
    assert "ro/t.csv" in result["err"] and "Traceback" not in result["err"]


# ----------------------------------------------------------- the journal

def _stoppable(tmp_path: Path, steps: int) -> Path:
    """Four runs that end at once (their world fails at step 1), then four
    of `steps` steps of a world of 48."""
    failing_world(tmp_path / "failing.zel")
    copy_example(tmp_path, "collapse.zel")
    return sweep_file(tmp_path, ["failing.zel", "collapse.zel"], formulas=("E", "SE"),
                      dts=["1e-5", "2e-5"], steps=steps)


def _stopped_sweep(tmp_path: Path, out: str) -> subprocess.CompletedProcess:
    """The stoppable sweep, stopped by SIGTERM once its four quick rows are
    in the journal."""
    child = subprocess.Popen(command("sweep.toml", "--out", out, "-q", "--workers", "2"), cwd=tmp_path,
                             stderr=subprocess.PIPE, text=True)
    try:
        wait_for_rows(tmp_path / f"{out}.journal", child, 4)
        child.send_signal(signal.SIGTERM)
        _, err = child.communicate(timeout=DEADLINE)
    finally:
        child.kill()
    return subprocess.CompletedProcess(child.args, child.returncode, "", err)


def test_resume_runs_only_the_rows_the_journal_does_not_hold(tmp_path):
    _stoppable(tmp_path, 60000)  # a few seconds each
    stopped = _stopped_sweep(tmp_path, "t.csv")
    assert stopped.returncode == 143, stopped.stderr
    assert "4 of 8 runs written to t.csv" in stopped.stderr and "--resume" in stopped.stderr
    journal = tmp_path / "t.csv.journal"
    lines = journal.read_text().splitlines()
    assert len(lines) == 1 + 4 + 1 and json.loads(lines[-1]) == {"table": "written"}

    # Without --resume, a journal whose rows are all in a table is replaced;
    # one whose rows are in none is refused.
    rows = [json.loads(line) for line in lines[1:-1]]
    journal.write_text("\n".join(lines[:-1]) + "\n")
    refused = run_sweep("sweep.toml", "--out", "t.csv", "-q", cwd=tmp_path)
    assert refused.returncode == 2 and "--resume" in refused.stderr, refused.stderr

    # The quick runs' rows, changed in the journal: a resumed sweep keeps
    # them as they are there (it does not run them again), and runs the
    # other four; a line cut short at the end is dropped.
    live = 9  # a column's index: live
    for row in rows:
        row[live] = "4242"
    journal.write_text("\n".join([lines[0]] + [json.dumps(r) for r in rows]) + "\n{\"torn")
    resumed = run_sweep("sweep.toml", "--out", "t.csv", "-q", "--resume", cwd=tmp_path)
    assert resumed.returncode == 0, resumed.stderr
    assert "4 of 8 rows from the journal" in resumed.stderr and "4 to run" in resumed.stderr
    table = (tmp_path / "t.csv").read_text().splitlines()
    assert [line.split(",")[0] for line in table[1:]] == [str(run) for run in range(8)]
    assert all(line.split(",")[live] == "4242" for line in table[1:5])
    assert not journal.exists()


def fingerprint_of(sweep_path: Path, worlds_dir: str) -> str:
    """The sweep's fingerprint as its journal names it. In a child: importing
    the command's module here would put it in the place of corvanta.sweep,
    the function the other tests call."""
    code = ("import sys; from corvanta import _sweep; from corvanta.sweep import read_sweep_file, fingerprint; "
            "p = read_sweep_file(sys.argv[1]); "
            "print(fingerprint(_sweep.make_tasks(p['worlds'], p['formulas'], p['dts'], p['steps'], sys.argv[2])))")
    done = subprocess.run([sys.executable, "-c", code, str(sweep_path), worlds_dir], capture_output=True,
                          text=True, timeout=DEADLINE, check=True, cwd=sweep_path.parent)
    return done.stdout.strip()


def test_a_resumed_sweep_writes_the_bytes_of_one_that_ran_whole(tmp_path):
    failing_world(tmp_path / "failing.zel")
    copy_example(tmp_path, "ring.zel")
    sweep_file(tmp_path, ["failing.zel", "ring.zel"], formulas=("E", "SE"), dts=["1e-5", "2e-5"], steps=300)
    whole = run_sweep("sweep.toml", "--out", "whole.csv", "--worlds", "fin", "-q", cwd=tmp_path)
    assert whole.returncode == 0, whole.stderr
    # A journal of five rows, out of order, from the whole one's own cells;
    # their final worlds removed, to see which runs run again.
    held = (6, 2, 3, 5, 4)
    with open(tmp_path / "whole.csv", newline="") as f:
        rows = list(csv.reader(f))[1:]
    header = json.dumps({"journal": "corvanta.sweep", "sweep": fingerprint_of(tmp_path / "sweep.toml", "fin"),
                         "runs": 8})
    (tmp_path / "part.csv.journal").write_text(header + "\n" + "".join(json.dumps(rows[k]) + "\n" for k in held))
    for run in range(8):
        (tmp_path / "fin" / f"run-{run:06d}.zel").unlink()
    resumed = run_sweep("sweep.toml", "--out", "part.csv", "--worlds", "fin", "-q", "--resume", cwd=tmp_path)
    assert resumed.returncode == 0, resumed.stderr
    assert "5 of 8 rows from the journal" in resumed.stderr and "3 to run" in resumed.stderr
    assert (tmp_path / "part.csv").read_bytes() == (tmp_path / "whole.csv").read_bytes()
    assert sorted(os.listdir(tmp_path / "fin")) == [f"run-{run:06d}.zel" for run in range(8) if run not in held]


def test_a_journal_of_another_sweep_is_not_resumed(tmp_path):
    copy_example(tmp_path, "ring.zel")
    sweep_file(tmp_path, ["ring.zel"], steps=5)
    (tmp_path / "t.csv.journal").write_text(
        json.dumps({"journal": "corvanta.sweep", "sweep": "0" * 64, "runs": 1}) + "\n")
    done = run_sweep("sweep.toml", "--out", "t.csv", "-q", "--resume", cwd=tmp_path)
    assert done.returncode == 2 and "of another sweep" in done.stderr, done.stderr
    assert not (tmp_path / "t.csv").exists()


FULL = {
    # A tmpfs too small for the table beside the journal (three pages: the
    # world, the sweep file and the journal); no final worlds are saved.
    "full file system": ("12k", "out.csv", "out.csv.journal", "Disk full"),
    # A device that is always full: written directly; its journal in the current folder.
    "full device": ("16m", "full", "full.journal", "Disk full"),
}


@pytest.mark.parametrize("case", FULL)
def test_a_table_that_cannot_be_written_at_the_end_keeps_the_journal(tmp_path, case):
    size, out, journal, said = FULL[case]
    folder = tmp_path / "private"
    folder.mkdir()
    result = in_private_tmpfs(folder, f"""
        import shutil
        shutil.copyfile({str(Path(__file__).parents[2] / 'examples' / 'ring.zel')!r}, "ring.zel")
        open("s.toml", "w").write('worlds = ["ring.zel"]\\nformulas = ["E", "SE", "P", "SP"]\\n'
                                  'dts = ["1e-4", "2e-4"]\\nsteps = 10\\n')
        if {out!r} == "full":
            os.mknod("full", 0o666 | stat.S_IFCHR, os.makedev(1, 7))
        failed = sweep("s.toml", "--out", {out!r}, "--no-final")
        journal = open({journal!r}).read().splitlines() if os.path.exists({journal!r}) else []
        leftovers = [n for n in os.listdir(".") if n.startswith(".")]
        subprocess.run(["mount", "-o", "remount,size=16m", D], check=True)
        out = {out!r} if {out!r} != "full" else "written.csv"
        if {out!r} == "full":
            os.rename({journal!r}, "written.csv.journal")
        resumed = sweep("s.toml", "--out", out, "--resume", "--no-final")
        whole = sweep("s.toml", "--out", "whole.csv", "--no-final")
        result = {{"failed": failed, "journal": len(journal), "leftovers": leftovers, "resumed": resumed,
                  "whole": whole, "same": open(out, "rb").read() == open("whole.csv", "rb").read(),
                  "names": sorted(os.listdir("."))}}
        """, size=size)
    assert result["failed"]["code"] == 1, result["failed"]["err"]
    err = result["failed"]["err"]
    assert said in err and f"kept in the journal {journal}" in err and "--resume" in err, err
    assert result["journal"] == 1 + 8 and result["leftovers"] == []
    assert result["resumed"]["code"] == 0, result["resumed"]["err"]
    assert "8 of 8 rows from the journal" in result["resumed"]["err"] and "0 to run" in result["resumed"]["err"]
    assert result["same"]
    assert not [n for n in result["names"] if n.endswith(".journal")]


def test_final_worlds_that_fill_the_disk_stop_the_sweep_and_resume_saves_the_rest(tmp_path):
    """Each final world is saved before its row goes into the journal: a
    world that cannot be saved stops the sweep, the rows whose worlds were
    saved are kept, and --resume (with room again) gives the whole table."""
    folder = tmp_path / "private"
    folder.mkdir()
    result = in_private_tmpfs(folder, f"""
        import csv, shutil
        def table_rows(name):
            return list(csv.reader(open(name, newline="")))[1:]
        shutil.copyfile({str(Path(__file__).parents[2] / 'examples' / 'ring.zel')!r}, "ring.zel")
        open("s.toml", "w").write('worlds = ["ring.zel"]\\nformulas = ["E", "SE", "P", "SP"]\\n'
                                  'dts = ["1e-4", "2e-4"]\\nsteps = 10\\n')
        failed = sweep("s.toml", "--out", "out.csv")
        held = [json.loads(line)[0] for line in open("out.csv.journal").read().splitlines()[1:]]
        saved = sorted(os.listdir("out-worlds"))
        subprocess.run(["mount", "-o", "remount,size=16m", D], check=True)
        resumed = sweep("s.toml", "--out", "out.csv", "--resume")
        whole = sweep("s.toml", "--out", "whole.csv")
        result = {{"failed": failed, "held": held, "saved": saved, "resumed": resumed, "whole": whole,
                  "got": worlds_read(open("out.csv", "rb").read()),
                  "expected": worlds_read(open("whole.csv", "rb").read()),
                  "paths": [row[-1] for row in table_rows("out.csv")],
                  "names": sorted(os.listdir("."))}}
        """, size="24k")
    assert result["failed"]["code"] == 1, result["failed"]["err"]
    err = result["failed"]["err"]
    assert "the sweep stopped: Disk full: out-worlds/run-" in err and "--resume" in err, err
    # Every row held names a world that was saved whole.
    assert 0 < len(result["held"]) < 8
    assert {f"run-{int(run):06d}.zel" for run in result["held"]} <= set(result["saved"])
    assert result["resumed"]["code"] == 0, result["resumed"]["err"]
    assert result["got"] == result["expected"]
    assert result["paths"] == [f"out-worlds/run-{run:06d}.zel" for run in range(8)]
    assert not [n for n in result["names"] if n.endswith(".journal") or n.startswith(".")]


def test_a_second_sweep_onto_the_same_table_is_refused_while_the_first_runs(tmp_path):
    copy_example(tmp_path, "collapse.zel")
    sweep_file(tmp_path, ["collapse.zel"], steps=FOREVER)
    first = subprocess.Popen(command("sweep.toml", "--out", "t.csv", "-q"), cwd=tmp_path,
                             stderr=subprocess.PIPE, text=True)
    try:
        journal = tmp_path / "t.csv.journal"
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline and not (journal.exists() and journal.read_text()):
            assert first.poll() is None
            time.sleep(0.05)
        second = run_sweep("sweep.toml", "--out", "t.csv", "-q", cwd=tmp_path)
        assert second.returncode == 2 and "is in use" in second.stderr, second.stderr
        assert first.poll() is None
        first.send_signal(signal.SIGTERM)
        _, err = first.communicate(timeout=DEADLINE)
    finally:
        first.kill()
        first.wait()
    assert first.returncode == 143, err
    assert "0 of 1 runs written to t.csv" in err
