"""Commentary files: the text beside a configuration, by the core's rules."""

from __future__ import annotations

import os
from typing import Union

from . import _core
from .world import PathLike, _path_bytes


def _commentary_path(path: PathLike) -> bytes:
    """The commentary a name stands for: a .txt itself, a .zel's beside it
    (ring.zel: ring.txt); any other name is a ValueError."""
    name = _path_bytes(path)
    ending = name[-4:].lower()
    if ending == b".txt":
        return name
    if ending == b".zel":
        return _core.commentary_name(name)
    raise ValueError(f"{os.fsdecode(path)!r} is neither a commentary (.txt) nor a configuration (.zel)")


def read_commentary(path: PathLike) -> str:
    """The commentary's text, with one "\\n" per line break (CR LF, LF, CR
    or LF CR in the file). A .zel stands for its commentary beside it
    (ring.zel: ring.txt); a name that ends in neither .txt nor .zel is a
    ValueError. A file that is valid UTF-8 is read as UTF-8, any other one
    character per byte (ISO 8859-1), as the window reads it. A file that
    cannot be opened is an OSError; one larger than 1 MiB or not a regular
    file an OSError naming the file and why."""
    path = _commentary_path(path)
    read = _core.read_commentary(path)
    if read is None:
        name = os.fsdecode(path)
        if not os.path.lexists(name):
            raise FileNotFoundError(2, "File not found", name)
        raise OSError(f"the commentary {name} cannot be opened")
    text, _single_byte = read
    return text.decode("utf-8")


def write_commentary(path: PathLike, text_or_bytes: Union[str, bytes]) -> None:
    """Writes a commentary by the core's safe write. Bytes are written as
    they stand (line breaks and encoding kept); a str is written in UTF-8
    with CR LF line breaks, as the window writes a new commentary. As
    for :func:`read_commentary`, a .zel stands for its commentary (never
    written over with text), and any name but a .txt or a .zel is a
    ValueError."""
    path = _commentary_path(path)
    if isinstance(text_or_bytes, str):
        _core.write_commentary(path, text_or_bytes.encode("utf-8"), False)
    elif isinstance(text_or_bytes, (bytes, bytearray, memoryview)):
        _core.write_commentary(path, bytes(text_or_bytes), True)
    else:
        raise TypeError(f"a commentary is str or bytes, not {type(text_or_bytes).__name__}")
