"""The exceptions, each with calstool's own line."""

import pytest

import ruzivoz
from conftest import SAMPLES, calstool


def cases(work):
    foreign = work / "letter.cal"
    foreign.write_text("Dear reader,\n" * 200)
    cut = work / "cut.cal"
    cut.write_bytes((SAMPLES / "drawing-a4-300dpi.cal").read_bytes()[:6000])
    return [(foreign, ruzivoz.NotCals), (cut, ruzivoz.Damaged),
            (work / "missing.cal", ruzivoz.FileNotFound)]


def test_each_failure_raises_its_class_with_calstools_line(work):
    for path, kind in cases(work):
        with pytest.raises(kind) as raised:
            ruzivoz.open(path).to_numpy()
        line = calstool("convert", path, work / "out.pbm", check=False).stderr.strip()
        assert "calstool: " + str(raised.value) == line, path.name
        assert isinstance(raised.value, ruzivoz.Error)


def test_damaged_names_the_row_that_check_names(work):
    cut = work / "cut.cal"
    cut.write_bytes((SAMPLES / "drawing-a4-300dpi.cal").read_bytes()[:6000])
    page = ruzivoz.open(cut)  # the header is whole: the damage shows at decoding
    for read in (page.to_numpy, lambda: page.rows(0)):
        with pytest.raises(ruzivoz.Damaged) as raised:
            read()
        assert raised.value.row == ruzivoz.check(cut)["broken_row"]
        assert 0 < raised.value.row < page.height


def test_missing_file_is_also_pythons_file_not_found(work):
    with pytest.raises(FileNotFoundError):
        ruzivoz.open(work / "missing.cal")
