"""ruzivoz.save checked by calstool, ruzivoz.check and ruzivoz.convert
against calstool's own runs."""

import json

import numpy
import pytest

import ruzivoz
from conftest import SAMPLES, calstool, read_pbm, unpacked


@pytest.mark.parametrize("rotation", [0, 90, 180, 270])
def test_save_passes_calstools_check_and_round_trips(work, small_page, rotation):
    ink = small_page[1]
    out = work / f"saved-{rotation}.cal"
    ruzivoz.save(out, ink, dpi=200, rotation=rotation)
    verdict = json.loads(calstool("check", "--json", out).stdout.splitlines()[0])
    assert verdict["verdict"] == "ok", verdict
    page = ruzivoz.open(out)
    assert (page.rotation, page.dpi) == (rotation, 200)
    # calstool shows the same upright page as the array.
    calstool("convert", out, work / f"saved-{rotation}.pbm")
    numpy.testing.assert_array_equal(unpacked(*read_pbm(work / f"saved-{rotation}.pbm")), ink)
    numpy.testing.assert_array_equal(page.to_numpy(), ink)


def test_save_takes_grey_and_file_objects_and_keeps_records(work, small_page):
    ink = small_page[1]
    grey = numpy.where(ink, 0, 255).astype(numpy.uint8)
    source = ruzivoz.open(SAMPLES / "drawing-a4-300dpi.cal")
    records = [(k, "figure 7" if k == "figid" else v) for k, v in source.records]
    with open(work / "grey.cal", "wb") as stream:
        ruzivoz.save(stream, grey, records=records)
    page = ruzivoz.open(work / "grey.cal")
    numpy.testing.assert_array_equal(page.to_numpy(), ink)
    assert dict(page.records)["figid"] == "figure 7"
    # The records that describe the page stay the writer's.
    assert dict(page.records)["rpelcnt"] == "000061,000045"


@pytest.mark.parametrize("array, error", [
    (numpy.zeros((4, 4, 3), bool), ValueError),
    (numpy.zeros((4, 4), numpy.float32), TypeError),
])
def test_save_refuses_other_arrays(work, array, error):
    with pytest.raises(error):
        ruzivoz.save(work / "refused.cal", array)
    assert not (work / "refused.cal").exists()


def test_check_is_calstools_json(work, layouts):
    cut = work / "cut-for-check.cal"
    cut.write_bytes((SAMPLES / "drawing-a4-300dpi.cal").read_bytes()[:6000])
    for path in [SAMPLES / "drawing-a4-300dpi.cal", cut, layouts[3]]:
        expected = json.loads(calstool("check", "--json", path, check=False).stdout.splitlines()[0])
        assert ruzivoz.check(path) == expected


def test_convert_writes_what_calstool_writes(work):
    sample = SAMPLES / "drawing-a4-300dpi.cal"
    for name, options, flags in [("plain.png", {}, []), ("plain.pdf", {}, []),
                                 ("plain.tif", {}, []),
                                 ("thumb.png", {"fit": (200, 200)}, ["--fit=200x200"]),
                                 ("turned.cal", {"rotate": 90}, ["--rotate=90"])]:
        ours, theirs = work / ("py-" + name), work / ("cli-" + name)
        if name.endswith(".cal"):
            # CALS to CALS copies; a turn is asked of a raster input.
            calstool("convert", sample, work / "plain.pbm")
            sample_in = work / "plain.pbm"
        else:
            sample_in = sample
        ruzivoz.convert(sample_in, ours, **options)
        calstool("convert", *flags, sample_in, theirs)
        assert ours.read_bytes() == theirs.read_bytes(), name


def test_convert_errors_are_calstools_lines(work):
    sample = SAMPLES / "drawing-a4-300dpi.cal"
    with pytest.raises(ruzivoz.Error) as raised:
        ruzivoz.convert(sample, sample.with_suffix(".cal"))
    line = calstool("convert", sample, sample, check=False).stderr.strip()
    assert line == "calstool: " + str(raised.value)
    with pytest.raises(TypeError):
        ruzivoz.convert(sample, work / "x.png", colour=True)
