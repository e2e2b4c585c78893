"""Fixtures of the package's tests: calstool (the oracle the package must
agree with), the samples, and pages made here: the eight layouts of a small
page, cut-short and foreign files, and dense drawings for the thread and
memory tests.

The tests run against the ruzivoz that Python imports (the build folder's,
or an installed one); CALSTOOL_BIN names the folder of calstool and
drawing_generator, and RUZIVOZ_SAMPLES the samples folder."""

import os
import subprocess
from pathlib import Path

import numpy
import pytest

BIN = Path(os.environ["CALSTOOL_BIN"])
SAMPLES = Path(os.environ["RUZIVOZ_SAMPLES"])


def calstool(*args, check=True):
    return subprocess.run([str(BIN / "calstool"), *map(str, args)], capture_output=True,
                          text=True, check=check)


def read_pbm(path):
    """A raw PBM as (packed rows, width), by numpy alone."""
    data = Path(path).read_bytes()
    fields, at = [], 0
    while len(fields) < 3:  # magic, width, height, then one white space byte
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P4"
    width, height = int(fields[1]), int(fields[2])
    packed = numpy.frombuffer(data, numpy.uint8, offset=at + 1).reshape(height, -1)
    return packed, width


def unpacked(packed, width):
    return numpy.unpackbits(packed, axis=1)[:, :width].astype(bool)


def write_pbm(path, ink):
    height, width = ink.shape
    Path(path).write_bytes(b"P4\n%d %d\n" % (width, height) +
                           numpy.packbits(ink, axis=1).tobytes())


def with_records(cal, out, records):
    """cal with the header records that begin with each keyword of records
    (bytes) replaced by its record."""
    data = bytearray(Path(cal).read_bytes())
    for at in range(0, 2048, 128):
        for keyword, record in records.items():
            if data[at:at + len(keyword)] == keyword:
                data[at:at + 128] = record.ljust(128)
    Path(out).write_bytes(bytes(data))


def with_rorient(cal, out, pel_path, line_progression):
    """cal with its rorient record set to the two numbers."""
    with_records(cal, out, {b"rorient:": b"rorient: %03d,%03d" % (pel_path, line_progression)})


@pytest.fixture(scope="session")
def work(tmp_path_factory):
    return tmp_path_factory.mktemp("ruzivoz")


@pytest.fixture(scope="session")
def small_page(work):
    """A 61 x 45 page of random ink (no side a multiple of 8, different
    sides), as PBM and as CALS."""
    rng = numpy.random.default_rng(7)
    ink = rng.random((45, 61)) < 0.3
    write_pbm(work / "small.pbm", ink)
    calstool("convert", work / "small.pbm", work / "small.cal")
    return work / "small.cal", ink


@pytest.fixture(scope="session")
def layouts(work, small_page):
    """The eight layouts: the four turns, each also mirrored (relative rule:
    line progression 270 is a turn, 90 the turn mirrored)."""
    pages = []
    for pel_path in (0, 90, 180, 270):
        for line_progression in (270, 90):
            out = work / f"layout-{pel_path}-{line_progression}.cal"
            with_rorient(small_page[0], out, pel_path, line_progression)
            pages.append(out)
    return pages


@pytest.fixture(scope="session")
def page_with_findings(work, small_page):
    """The small page with a density that is no number (an error) and a
    control byte in its notes (a warning)."""
    out = work / "findings.cal"
    with_records(small_page[0], out, {b"rdensty:": b"rdensty: 0abc",
                                      b"notes:": b"notes: scanned \x07 1998"})
    return out


def drawing(work, name, width, height, seed, dpi=300, density=10):
    """A drawing of drawing_generator's, of its densest kind by default."""
    pbm = work / f"{name}.pbm"
    cal = work / f"{name}.cal"
    if not cal.exists():
        subprocess.run([str(BIN / "drawing_generator"), str(width), str(height), str(pbm),
                        str(seed), str(density)], check=True, capture_output=True)
        calstool("convert", f"--dpi={dpi}", pbm, cal)
        pbm.unlink()
    return cal


@pytest.fixture(scope="session")
def dense_a1_sheets(work):
    """Eight dense 300 dpi A1 drawings, each of its own seed."""
    return [drawing(work, f"a1-{seed}", 9933, 7016, seed) for seed in range(1, 9)]
