"""Pillow support for CALS Type 1 files: ``import ruzivoz.pillow`` registers
the format, after which ``Image.open("x.cal")`` and ``img.save("y.cal")``
work.

Opening reads the header only; the pixels are decoded at ``load()``. The
image is mode "1", upright, with ``info["dpi"]`` (a pair) and
``info["cals_records"]`` (the header's (keyword, value) records) and
``info["cals_findings"]``. Saving takes mode "1", and mode "L" thresholded
at 128 (darker is ink); other modes raise OSError. ``dpi=`` and
``rotation=`` save options are those of ruzivoz.save.
"""

from __future__ import annotations

import os

import numpy
from PIL import Image, ImageFile

import ruzivoz

FORMAT = "CALS"
EXTENSIONS = [".cal", ".cals", ".ct1"]

# A Type 1 header's first record begins with one of its keywords; the page
# is told by its whole header when it is opened.
_KEYWORDS = (b"srcdocid:", b"scrdocid:", b"dstdocid:", b"txtfilid:", b"figid:", b"srcgph:",
             b"doccls:", b"rtype:", b"rorient:", b"rpelcnt:", b"rdensty:", b"notes:")


def _accept(prefix: bytes) -> bool:
    return prefix.lower().startswith(_KEYWORDS)


class CalsImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "CALS Type 1 raster"

    def _open(self) -> None:
        # A file on disk is read by its name, its header alone; another
        # stream is taken whole.
        name = getattr(self.fp, "name", None)
        try:
            if isinstance(name, (str, bytes)) and os.path.isfile(name):
                page = ruzivoz.open(name)
            else:
                self.fp.seek(0)
                page = ruzivoz.open(self.fp.read())
        except ruzivoz.NotCals as failure:
            raise SyntaxError(str(failure)) from failure
        self.mode = "1"
        height, width = page.shape
        self._size = (width, height)
        self.info["dpi"] = (page.dpi, page.dpi)
        self.info["cals_records"] = page.records
        self.info["cals_findings"] = page.findings
        # The decoder takes the pixels from the page, not from the file.
        self.tile = [("ruzivoz", (0, 0) + self.size, 0, (page,))]


class _PageDecoder(ImageFile.PyDecoder):
    _pulls_fd = True

    def init(self, args):
        (self._page,) = args

    def decode(self, buffer):
        packed = self._page.to_numpy(packed=True)
        # Packed rows with 1 for ink are the inverted "1" raw mode.
        self.set_as_raw(packed.tobytes(), "1;I")
        return -1, 0


def _save(im: Image.Image, fp, filename) -> None:
    if im.mode == "1":
        ink = im.convert("L")  # 0 black, 255 white
    elif im.mode == "L":
        ink = im
    else:
        raise OSError(f"cannot write mode {im.mode} as CALS (mode 1 or L only)")
    options = im.encoderinfo
    dpi = options.get("dpi", im.info.get("dpi", (300, 300)))[0]
    ruzivoz.save(fp, numpy.asarray(ink), dpi=int(round(dpi)),
                 rotation=options.get("rotation", 0))


Image.register_open(FORMAT, CalsImageFile, _accept)
Image.register_save(FORMAT, _save)
Image.register_extensions(FORMAT, EXTENSIONS)
Image.register_decoder("ruzivoz", _PageDecoder)
