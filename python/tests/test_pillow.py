"""The Pillow plugin: a lazy open, mode "1" upright pixels, save."""

import io

import numpy
import pytest
from PIL import Image, UnidentifiedImageError

import ruzivoz
import ruzivoz.pillow  # noqa: F401 (registers the format)
from conftest import SAMPLES


def test_open_is_lazy_and_load_gives_the_upright_page(layouts):
    for cal in [SAMPLES / "drawing-a4-300dpi.cal", *layouts]:
        page = ruzivoz.open(cal)
        with Image.open(cal) as image:
            assert image.format == "CALS" and image.mode == "1"
            assert image.size == page.shape[::-1]
            assert image.info["dpi"] == (page.dpi, page.dpi)
            assert image.info["cals_records"] == page.records
            assert image.im is None  # nothing decoded before load()
            ink = numpy.asarray(image.convert("L")) == 0
        numpy.testing.assert_array_equal(ink, page.to_numpy(), cal.name)


def test_thumbnail_and_save_round_trip(work, small_page):
    with Image.open(SAMPLES / "drawing-a4-300dpi.cal") as image:
        image.load()
        whole = image.copy()
        image.thumbnail((256, 256))
        assert max(image.size) == 256
    whole.save(work / "pillow.cal")
    # A stream that is no file on disk is read whole.
    with Image.open(io.BytesIO((work / "pillow.cal").read_bytes())) as streamed:
        assert streamed.tobytes() == whole.tobytes()
    numpy.testing.assert_array_equal(ruzivoz.open(work / "pillow.cal").to_numpy(),
                                     ruzivoz.open(SAMPLES / "drawing-a4-300dpi.cal").to_numpy())
    assert ruzivoz.open(work / "pillow.cal").dpi == 300
    # Mode L is thresholded at 128: darker is ink.
    grey = Image.fromarray(numpy.array([[0, 127, 128, 255]] * 3, numpy.uint8))
    grey.save(work / "grey.cal", dpi=(150, 150))
    saved = ruzivoz.open(work / "grey.cal")
    numpy.testing.assert_array_equal(saved.to_numpy(), [[True, True, False, False]] * 3)
    assert saved.dpi == 150


def test_other_modes_and_foreign_files_raise_pillows_errors(work):
    with pytest.raises(OSError, match="cannot write mode RGB as CALS"):
        Image.new("RGB", (8, 8)).save(work / "colour.cal")
    assert not (work / "colour.cal").exists()
    foreign = work / "calendar.cal"
    foreign.write_text("BEGIN:VCALENDAR\nVERSION:2.0\nEND:VCALENDAR\n")
    with pytest.raises(UnidentifiedImageError):
        Image.open(foreign)
    # A file that begins as CALS and is not one still reaches Pillow's error.
    fake = work / "fake.cal"
    fake.write_bytes(b"srcdocid: x" + b" " * 100)
    with pytest.raises(UnidentifiedImageError):
        Image.open(fake)
