"""ruzivoz.open and the page's pixels against calstool's own PBM, read by
numpy: the samples, and the eight layouts of a page."""

import json
import threading
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

import numpy
import pytest

import ruzivoz
from conftest import SAMPLES, calstool, read_pbm, unpacked

SAMPLE_NAMES = ["drawing-a4-300dpi.cal", "floor-plan-gdal.cal"]


def pages(layouts):
    return [SAMPLES / name for name in SAMPLE_NAMES] + layouts


def test_pixels_equal_calstools_upright_pbm(layouts, work):
    for cal in pages(layouts):
        pbm = work / (cal.stem + ".pbm")
        calstool("convert", cal, pbm)
        packed, width = read_pbm(pbm)
        page = ruzivoz.open(cal)
        ink = page.to_numpy()
        assert ink.dtype == numpy.bool_ and ink.shape == page.shape, cal.name
        numpy.testing.assert_array_equal(ink, unpacked(packed, width), cal.name)
        numpy.testing.assert_array_equal(page.to_numpy(packed=True), packed, cal.name)


def test_layouts_show_the_same_upright_page(layouts, small_page):
    # Every layout of the small page shows, upright, the page turned and
    # mirrored as its rorient says, whatever it stores.
    seen = {}
    for cal in layouts:
        page = ruzivoz.open(cal)
        layout = page.layout
        seen[(layout["turn"], layout["mirrored"])] = cal
        stored = page.to_numpy(upright=False)
        numpy.testing.assert_array_equal(stored, small_page[1])
        expected = stored[:, ::-1] if layout["mirrored"] else stored
        expected = numpy.rot90(expected, layout["turn"] // 90)
        numpy.testing.assert_array_equal(page.to_numpy(), expected, cal.name)
    assert len(seen) == 8


def test_attributes_agree_with_calstool_info(layouts, page_with_findings):
    for cal in pages(layouts) + [page_with_findings]:
        info = json.loads(calstool("info", "--json", cal).stdout)
        page = ruzivoz.open(cal)
        assert (page.width, page.height, page.rotation, page.dpi, page.dpi_from_header,
                page.coded_bytes) == (info["width"], info["height"], info["rotation"],
                                      info["density"], info["density_source"] == "header",
                                      info["coded_bytes"])
        assert page.findings == info["findings"]
        assert (page.layout["turn"], page.layout["mirrored"]) == (
            info["orientation"]["turn"], info["orientation"]["mirrored"])
        # The records are the header's own bytes, one character each.
        header = cal.read_bytes()[:2048]
        for index, (keyword, value) in enumerate(page.records):
            text = (f"{keyword}: {value}" if keyword else value).encode("latin-1")
            assert header[128 * index:128 * (index + 1)] == text.ljust(128), (cal.name, index)
    codes = [finding["code"] for finding in ruzivoz.open(page_with_findings).findings]
    assert len(codes) == 2, codes


def test_bytes_and_file_objects_read_as_the_path_does():
    path = SAMPLES / "drawing-a4-300dpi.cal"
    expected = ruzivoz.open(path).to_numpy(packed=True)
    with open(path, "rb") as stream:
        for source in (path.read_bytes(), bytearray(path.read_bytes()), stream):
            numpy.testing.assert_array_equal(ruzivoz.open(source).to_numpy(packed=True),
                                             expected)


def test_rows_stream_the_stored_rows():
    page = ruzivoz.open(SAMPLES / "drawing-a4-300dpi.cal")
    whole = page.to_numpy(upright=False, packed=True)
    pieces = [page.rows(start, 1000) for start in range(0, page.height, 1000)]
    numpy.testing.assert_array_equal(numpy.concatenate(pieces), whole)
    # Going back decodes from the top again; past the end is an error.
    numpy.testing.assert_array_equal(page.rows(5, 3), whole[5:8])
    assert page.rows(page.height).shape == (0, whole.shape[1])
    with pytest.raises(IndexError):
        page.rows(page.height + 1)


@pytest.fixture
def served_samples():
    """An HTTP server of the samples folder on 127.0.0.1, in a thread of this
    process (it needs the interpreter while a page is read from it), stopped
    however the test ends."""
    class Quiet(SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=str(SAMPLES), **kwargs)

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()
        server.server_close()
        thread.join()


def test_urls_read_as_files_do(served_samples):
    # The page is read while the server's thread answers: a read that held
    # the interpreter's lock would never end.
    name = "drawing-a4-300dpi.cal"
    page = ruzivoz.open(served_samples + name)
    numpy.testing.assert_array_equal(page.to_numpy(), ruzivoz.open(SAMPLES / name).to_numpy())
    with pytest.raises(ruzivoz.Error, match="missing.cal"):
        ruzivoz.open(served_samples + "missing.cal")
