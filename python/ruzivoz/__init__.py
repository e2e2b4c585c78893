"""Read and write CALS Type 1 raster files.

    >>> import ruzivoz
    >>> page = ruzivoz.open("drawing.cal")
    >>> page.width, page.height, page.dpi, page.findings
    >>> ink = page.to_numpy()              # (H, W) bool, True for ink, upright
    >>> ruzivoz.save("copy.cal", ink, dpi=page.dpi)

The CALS driver module does the reading and writing of the files, and the
same library as the ``calstool`` program decodes and codes the pixels, so
every result and every error line is the one ``calstool`` gives. Decoding,
coding and file access run without the interpreter's lock: threads reading
different files scale with the cores.

``import ruzivoz.pillow`` lets Pillow open and save ``.cal`` files.
"""

from __future__ import annotations

import json
import os
from typing import Any, Iterable, Optional, Sequence, Tuple, Union

import numpy

from . import _core
from ._errors import Damaged, Error, FileNotFound, NotCals, UsageError

__all__ = ["open", "save", "check", "convert", "Page",
           "Error", "NotCals", "Damaged", "FileNotFound", "UsageError"]

# The driver by its full path: the system's (the Debian package), or the one
# installed beside this package (a pip install); never one found on a search
# path or in the current folder.
_core.use_driver(os.path.join(_core.DRIVER_FOLDER or os.path.dirname(os.path.abspath(__file__)),
                              _core.DRIVER_FILE))

Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview]
Record = Tuple[str, str]


def _name(path: Union[str, "os.PathLike[str]"]) -> bytes:
    # The name's own bytes, so that a POSIX name that is not UTF-8 reaches the
    # file it names.
    return os.fsencode(path)


class Page:
    """One CALS page: its header read at open, its pixels decoded on demand.

    Attributes (read-only):
      width, height  the stored raster's size in pixels, as the header gives it
      shape          (rows, columns) of the upright page, as to_numpy() returns it
      rotation       the header's rotation in degrees (0, 90, 180, 270)
      dpi            the density; 300 when the header has none (dpi_from_header)
      layout         {"mirrored", "turn", "rule", "source"}: how the stored raster
                     is shown upright (mirrored left to right, then turned
                     counter-clockwise by turn degrees)
      records        the header's records as (keyword, value) pairs, each byte
                     one character (Latin-1), as save(records=...) takes them
      findings       what a careful reader notes in the header: dicts with
                     code, level ("warning" or "error"), record (its index, or
                     None for the whole header) and text
      coded_bytes    the Group 4 data's size after the header (read when first
                     asked for)
    """

    __slots__ = ("_page",)

    def __init__(self, page: "_core.Page") -> None:
        self._page = page

    width = property(lambda self: self._page.width)
    height = property(lambda self: self._page.height)
    shape = property(lambda self: self._page.shape)
    rotation = property(lambda self: self._page.rotation)
    dpi = property(lambda self: self._page.dpi)
    dpi_from_header = property(lambda self: self._page.dpi_from_header)
    layout = property(lambda self: self._page.layout)
    records = property(lambda self: self._page.records)
    findings = property(lambda self: self._page.findings)
    coded_bytes = property(lambda self: self._page.coded_bytes)

    def to_numpy(self, upright: bool = True, packed: bool = False) -> numpy.ndarray:
        """The page's pixels, decoded from the file now.

        upright=True shows the page as its header says it lies (the same
        pixels as ``calstool convert X.cal X.pbm``); False gives the rows as
        stored. packed=False gives an (H, W) bool array, True for ink;
        packed=True an (H, ceil(W/8)) uint8 array, eight pixels a byte, the
        leftmost in the highest bit, 1 for ink: a PBM file's bytes.

        Raises Damaged (with .row) when the coded data breaks, Error when the
        page is over the pixel limit given to open().
        """
        return self._page.to_numpy(upright, packed)

    def rows(self, start: int = 0, count: Optional[int] = None) -> numpy.ndarray:
        """Stored rows start .. start+count-1 (to the last row when count is
        None), packed as to_numpy(upright=False, packed=True) packs them.

        For pages too large to hold: calls that go on from where the last one
        stopped decode each row once; going back decodes again from the top.
        """
        if start < 0 or (count is not None and count < 0):
            raise ValueError("rows: start and count cannot be negative")
        return self._page.rows(start, count)

    def __repr__(self) -> str:
        return (f"<ruzivoz.Page {os.fsdecode(self._page.name)!r} "
                f"{self.width}x{self.height} rotation {self.rotation} {self.dpi} dpi>")


def open(src: Source, *, orientation_rule: Optional[str] = None,
         max_pixels: int = _core.DEFAULT_MAX_PIXELS) -> Page:
    """Opens a CALS file and reads its header.

    src is a path, a ``file://`` name, an ``http:``, ``https:`` or ``ftp:``
    URL, the file's bytes, or a binary file object (read whole).
    orientation_rule ("relative" or "absolute") forces how the header's
    rorient record is read, as calstool's --orientation-rule does;
    max_pixels is the largest page to_numpy() decodes.

    Raises NotCals, Damaged (a header that is refused), FileNotFound or Error.
    """
    if hasattr(src, "read"):
        src = src.read()
    if isinstance(src, (bytes, bytearray, memoryview)):
        return Page(_core.open_bytes(src, orientation_rule, max_pixels))
    return Page(_core.open_name(_name(src), orientation_rule, max_pixels))


def _packed_ink(array: numpy.ndarray) -> Tuple[numpy.ndarray, int]:
    # The rows packed as the core takes them, and the width.
    array = numpy.asarray(array)
    if array.ndim != 2:
        raise ValueError(f"save: an (H, W) array is expected, not one of shape {array.shape}")
    if array.dtype == numpy.bool_:
        ink = array
    elif array.dtype == numpy.uint8:
        ink = array < 128  # grey: black (0) is ink, white (255) paper
    else:
        raise TypeError(f"save: a bool or uint8 array is expected, not {array.dtype}")
    return numpy.packbits(ink, axis=1), array.shape[1]


def save(dst: Any, array: numpy.ndarray, dpi: int = 300, rotation: int = 0,
         records: Optional[Sequence[Record]] = None) -> None:
    """Writes an upright page as a CALS file, coded in Group 4.

    array is (H, W): bool with True for ink, or uint8 grey where values below
    128 are ink (0 black, 255 white). rotation (0, 90, 180, 270) is the
    header's: the page is stored turned by it, as ``calstool convert
    --rotate`` stores it. records, 16 (keyword, value) pairs such as a
    Page's, go into the header as a CALS to CALS copy keeps them (the
    records that describe the page's size, layout and density stay the
    writer's when they disagree).

    dst is a path or ``file://`` name, or a binary file object that the bytes
    are written to. An output is replaced only once it is complete.
    """
    if rotation not in (0, 90, 180, 270):
        raise ValueError(f"save: rotation must be 0, 90, 180 or 270, not {rotation}")
    if not 1 <= dpi <= 9999:
        raise ValueError(f"save: dpi must be 1 to 9999, not {dpi}")
    packed, width = _packed_ink(array)
    coded_records = None
    if records is not None:
        coded_records = [(k.encode("latin-1"), v.encode("latin-1")) for k, v in records]
    if hasattr(dst, "write"):
        dst.write(_core.save_to_bytes(packed, width, dpi, rotation, coded_records))
    else:
        _core.save(_name(dst), packed, width, dpi, rotation, coded_records)


def check(path: Union[str, "os.PathLike[str]"], *, orientation_rule: Optional[str] = None,
          hash: str = "sha256") -> dict:
    """Checks a CALS file as ``calstool check --json`` does, returning the
    same object for it: verdict ("ok", "warning", "damaged", ...), reasons,
    size, layout, the row where the data breaks, the checksum. A bad file is
    a verdict, not an exception."""
    return json.loads(_core.check(_name(path), orientation_rule, hash))


def convert(src: Union[str, "os.PathLike[str]", Iterable[Union[str, "os.PathLike[str]"]]],
            dst: Union[str, "os.PathLike[str]"], *, dpi: Optional[int] = None,
            rotate: Optional[int] = None, max_pixels: int = _core.DEFAULT_MAX_PIXELS,
            orientation_rule: Optional[str] = None, fit: Optional[Tuple[int, int]] = None,
            verify: bool = True, pdfa: bool = False) -> None:
    """Converts as ``calstool convert [options] IN... OUT`` does; the formats
    come from the names' endings (.cal, .tif, .png, .pbm, .pdf).

    src is one name, or several CALS files for one PDF or TIFF of a page each.
    dpi, rotate, max_pixels and orientation_rule are calstool's options of
    those names; fit=(width, height) is --fit=WxH (a thumbnail PNG);
    verify=False is --no-verify and pdfa=True is --pdfa.
    """
    names = [src] if isinstance(src, (str, bytes, os.PathLike)) else list(src)
    _core.convert([_name(name) for name in names], _name(dst), dpi, rotate, max_pixels,
                  orientation_rule, fit, verify, pdfa)
