"""Commentary files: the text beside a configuration, by the core's rules."""

from __future__ import annotations

import os
from typing import Union

from . import _core
from .world import PathLike


def read_commentary(path: PathLike) -> str:
    """The commentary's text, with one "\\n" per line break (CR LF, LF, CR
    or LF CR in the file). A file that is valid UTF-8 is read as UTF-8, any
    other one character per byte (ISO 8859-1), as the window reads it. A
    file that cannot be opened is an OSError; one larger than 1 MiB or not a
    regular file an OSError naming the file and why."""
    read = _core.read_commentary(os.fsencode(path))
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
    with CR LF line breaks, as the window writes a new commentary."""
    if isinstance(text_or_bytes, str):
        _core.write_commentary(os.fsencode(path), text_or_bytes.encode("utf-8"), False)
    elif isinstance(text_or_bytes, (bytes, bytearray, memoryview)):
        _core.write_commentary(os.fsencode(path), bytes(text_or_bytes), True)
    else:
        raise TypeError(f"a commentary is str or bytes, not {type(text_or_bytes).__name__}")
