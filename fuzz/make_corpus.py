#!/usr/bin/env python3
"""Writes the base seed inputs of the fuzz targets into fuzz/corpus/<target>/.

The driver's targets read their script from the input's last bytes, so a
seed is the payload (a CALS file, or data to write) followed by bytes for
the script; calstool's target reads a first byte of choices, then the file.
The seeds are fixed: the same run always writes the same files. Inputs
that once found a fault are kept beside them under other names.
"""
import pathlib
import random
import struct
import zlib

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"
SAMPLES = pathlib.Path(__file__).resolve().parent.parent / "samples"


def record(text):
    return text.encode("ascii")[:128].ljust(128, b" ")


def header(records):
    return b"".join(record(r) for r in records) + b" " * 128 * (16 - len(records))


def laid_out(size="002544,003300", rotation="000,270"):
    return ["srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE", "figid: NONE",
            "srcgph: NONE", "doccls: NONE", "rtype: 1", "rorient: " + rotation,
            "rpelcnt: " + size, "rdensty: 0300", "notes: NONE"]


def write(target, name, payload):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(payload)


# The calstool target's seeds: a first byte that picks the input's format
# (PNG 0, PBM 1, TIFF 2, CALS 3 in its low two bits) and the turn or the
# output (the bits above), then the file.
def chosen(kind, above, payload):
    return bytes([kind | above << 2]) + payload


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour, rows, interlaced=False, extra=b""):
    """rows: the filtered scanlines (filter byte first) of every pass, joined."""
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlaced else 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + extra +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


def adam7_rows(width, height, bytes_per_row, rng):
    """Random filtered scanlines for each non-empty pass of an interlaced page."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
              (0, 1, 1, 2)]
    out = b""
    for x0, y0, dx, dy in passes:
        columns = max(0, (width - x0 + dx - 1) // dx)
        lines = max(0, (height - y0 + dy - 1) // dy)
        if columns == 0:
            continue
        for _ in range(lines):
            out += bytes([rng.randrange(5)]) + bytes(rng.randrange(256)
                                                     for _ in range(bytes_per_row(columns)))
    return out


def tiff(width, height, entries, data):
    """A little-endian TIFF of one directory; entries are (tag, type, values)
    of SHORT (3) or LONG (4) values. Values that do not fit the entry go
    after the directory, then the strip or tile data; an offset tag whose
    values are None points at the data, cut in as many equal pieces."""
    entries = sorted(entries + [(256, 4, [width]), (257, 4, [height])])
    packed_size = lambda kind, values: (2 if kind == 3 else 4) * len(values)
    extra_at = 8 + 2 + 12 * len(entries) + 4
    data_at = extra_at + sum(packed_size(kind, values) for _, kind, values in entries
                             if packed_size(kind, values) > 4)
    body = b""
    extra = b""
    for tag, kind, values in entries:
        if None in values:
            piece = len(data) // len(values)
            values = [data_at + k * piece for k in range(len(values))]
        packed = b"".join(struct.pack("<H" if kind == 3 else "<I", v) for v in values)
        if len(packed) > 4:
            body += struct.pack("<HHII", tag, kind, len(values), extra_at + len(extra))
            extra += packed
        else:
            body += struct.pack("<HHI", tag, kind, len(values)) + packed.ljust(4, b"\0")
    return (b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries)) + body +
            b"\0\0\0\0" + extra + data)


def calstool_seeds(rng, data):
    pbm = lambda w, h: b"P4\n%d %d\n" % (w, h) + data((w + 7) // 8 * h)
    seeds = {
        "png-bilevel": chosen(0, 0, png(33, 17, 1, 0, b"".join(
            bytes([rng.randrange(5)]) + data(5) for _ in range(17)))),
        "png-grey-interlaced": chosen(0, 2, png(20, 13, 8, 0, adam7_rows(20, 13, lambda c: c, rng),
                                                True)),
        "png-bilevel-interlaced": chosen(0, 3, png(37, 9, 1, 0, adam7_rows(
            37, 9, lambda c: (c + 7) // 8, rng), True)),
        "png-palette-transparent": chosen(0, 4, png(9, 9, 4, 3, b"".join(
            b"\0" + data(5) for _ in range(9)), extra=png_chunk(b"PLTE", data(48)) +
            png_chunk(b"tRNS", data(16)) + png_chunk(b"pHYs", struct.pack(">IIB", 11811, 11811, 1)))),
        "png-rgba16": chosen(0, 1, png(5, 4, 16, 6, b"".join(b"\1" + data(40) for _ in range(4)))),
        "png-cut-short": chosen(0, 0, png(64, 64, 8, 0, data(64 * 65))[:300]),
        "png-text-claims-2g": chosen(0, 0, png(8, 8, 1, 0, b"")[:33] + b"\x7f\xff\xff\xf0tEXt"),
        "png-over-the-cap": chosen(0, 0, png(5000, 5000, 1, 0, b"\0" * 100, True)),
        "pbm-raw": chosen(1, 0, pbm(17, 5)),
        "pbm-raw-turned": chosen(1, 2, pbm(70, 3)),
        "pbm-plain": chosen(1, 4, b"P1\n# a comment\n4 3\n0 1 0 1\n1 1 1 1\n0 0 0 0\n"),
        "pbm-cut-short": chosen(1, 0, pbm(100, 100)[:200]),
        "pbm-over-the-cap": chosen(1, 0, b"P4\n999999 999999\n"),
    }
    strip = lambda w, h, bits, photometric, compression, payload, extra=(): tiff(w, h, [
        (258, 3, [bits]), (259, 3, [compression]), (262, 3, [photometric]), (273, 4, [None]),
        (278, 4, [h]), (279, 4, [len(payload)])] + list(extra), payload)
    seeds["tiff-bilevel"] = chosen(2, 0, strip(16, 8, 1, 1, 1, data(16)))
    seeds["tiff-grey-rotated"] = chosen(2, 0, strip(12, 7, 8, 0, 1, data(84), [(274, 3, [6])]))
    seeds["tiff-grey4-mirrored"] = chosen(2, 3, strip(9, 9, 4, 1, 1, data(45), [(274, 3, [2])]))
    seeds["tiff-packbits"] = chosen(2, 1, strip(40, 4, 1, 0, 32773, bytes([0xFC, 0xAA] * 4)))
    seeds["tiff-tiled"] = chosen(2, 0, tiff(20, 18, [
        (258, 3, [1]), (259, 3, [1]), (262, 3, [0]), (322, 4, [16]), (323, 4, [16]),
        (324, 4, [None] * 4), (325, 4, [32] * 4)], data(32 * 4)))
    seeds["tiff-wide-claim"] = chosen(2, 0, strip(10**9, 1, 16, 1, 1, data(16)))
    cals = (SAMPLES / "floor-plan-gdal.cal").read_bytes()
    seeds["tiff-group4"] = chosen(2, 0, strip(1200, 800, 1, 0, 4, cals[2048:]))
    for output in range(4):
        seeds[f"cals-plan-{output}"] = chosen(3, output, cals)
    seeds["cals-cut-short"] = chosen(3, 1, cals[:2048 + 500])
    for name, payload in seeds.items():
        write("calstool", "seed-" + name, payload)


def pdf(objects):
    """A PDF of these objects (numbered from 1, the first the catalog), its
    cross-reference table at the end."""
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    return out + (b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n"
                  % (len(objects) + 1, xref))


def pdf_stream(data, extra=b"", deflated=False):
    if deflated:
        data = zlib.compress(data, 9)
        extra += b" /Filter /FlateDecode"
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


PDF_IMAGE = bytes([0x0f, 0x80, 0x3f, 0xc1, 0x7e, 0x20, 0x45, 0x49,
                   0x20, 0x03, 0xf0, 0x0f, 0x81, 0x18, 0xff, 0x01])
PDF_DRAW = b"q 16 0 0 8 0 0 cm /Im0 Do Q"


def pdf_page(content, xobjects=b"/Im0 4 0 R", more=(), rotate=b"0", deflated=True):
    """Catalog, pages, a 16 x 8 point page of this content, the image (4 0 R),
    then more objects from 5 0 R on."""
    image = pdf_stream(PDF_IMAGE, b" /Type /XObject /Subtype /Image /Width 16 /Height 8"
                       b" /ColorSpace /DeviceGray /BitsPerComponent 1")
    page = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 16 8] /Rotate " + rotate +
            b" /Resources << /XObject << " + xobjects + b" >> >> /Contents 3 0 R >>")
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % (5 + len(more)),
                pdf_stream(content, deflated=deflated), image, *more, page])


def pdf_form(content, xobjects, deflated=False):
    return pdf_stream(content, b" /Type /XObject /Subtype /Form /BBox [0 0 16 8]"
                      b" /Resources << /XObject << " + xobjects + b" >> >>", deflated)


# The PDF target's seeds of hostile content: floods of operands and of white
# space, forms drawn within forms ten times over and one form drawn 2000
# times, an unfiltered inline image, and a /Rotate that is a real number.
def pdf_content_seeds():
    write("pdf", "seed-pdf-operand-flood.pdf", pdf_page(b"0 " * 30000 + PDF_DRAW))
    write("pdf", "seed-pdf-space-flood.pdf", pdf_page(b" " * (2 << 20) + PDF_DRAW))
    fan = [pdf_form(b"0 0 m 16 8 l S", b"")]
    for level in range(1, 6):
        fan.append(pdf_form(b"/F Do " * 10, b"/F %d 0 R" % (4 + level)))
    write("pdf", "seed-pdf-form-fan.pdf",
          pdf_page(b"/F Do " * 10 + PDF_DRAW, b"/Im0 4 0 R /F 10 0 R", fan))
    write("pdf", "seed-pdf-form-repeat.pdf",
          pdf_page(b"/F Do " * 2000 + PDF_DRAW, b"/Im0 4 0 R /F 5 0 R",
                   [pdf_form(b" " * 65536 + b"0 0 m 16 8 l S", b"", deflated=True)]))
    write("pdf", "seed-pdf-inline-unfiltered.pdf",
          pdf_page(b"q 16 0 0 8 0 0 cm BI /W 16 /H 8 /CS /G /BPC 1 ID " + PDF_IMAGE + b"\nEI Q",
                   b"", deflated=False))
    write("pdf", "seed-pdf-rotate-real.pdf", pdf_page(PDF_DRAW, rotate=b"90.0", deflated=False))


def one_image_pdf(image_dict, data):
    """A PDF of one page that draws one image XObject of this dictionary
    (without /Type, /Subtype and /Length) and these coded bytes."""
    content = b"q 72 0 0 72 0 0 cm /Im0 Do Q"
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] "
                b"/Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>",
                b"<< /Type /XObject /Subtype /Image " + image_dict + b" /Length %d >>\nstream\n"
                % len(data) + data + b"\nendstream",
                b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"])


def jpeg_segment(marker, body):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body


def jpeg_start(width, height, progressive=False, components=1):
    """JPEG headers whose Huffman tables hold one code each, "0", for a DC
    difference of 0 and for the end of a block."""
    one_code = b"\x01" + b"\0" * 15 + b"\0"
    frame = b"\x08" + struct.pack(">HHB", height, width, components)
    frame += b"".join(bytes([n, 0x11, 0]) for n in range(1, components + 1))
    return (b"\xff\xd8" + jpeg_segment(0xDB, b"\0" + b"\x01" * 64) +
            jpeg_segment(0xC2 if progressive else 0xC0, frame) +
            jpeg_segment(0xC4, b"\x00" + one_code) + jpeg_segment(0xC4, b"\x10" + one_code))


def jpeg_scan(first, last, approximation):
    """A scan of the first component alone."""
    return jpeg_segment(0xDA, b"\x01\x01\x00" + bytes([first, last, approximation]))


# The PDF target's seeds of damaged images: JPEG data cut short, with and
# without its end marker, progressive, of many scans, of a scan for each
# colour; predictors whose rows are and are not the image's.
def pdf_seeds():
    def dct(width, height, jpeg, space=b"/DeviceGray"):
        return one_image_pdf(b"/Width %d /Height %d /ColorSpace %s /BitsPerComponent 8 "
                             b"/Filter /DCTDecode" % (width, height, space), jpeg)

    def flate(parameters, rows):
        return one_image_pdf(b"/Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                             b"/Filter /FlateDecode /DecodeParms << " + parameters + b" >>",
                             zlib.compress(rows))

    baseline = jpeg_start(1000, 1000) + jpeg_scan(0, 63, 0) + b"\0" * 8
    many_scans = jpeg_start(8, 8, True) + jpeg_scan(0, 0, 0) + b"\0"
    for approximation in (0x01, 0x10):
        many_scans += b"".join(jpeg_scan(k, k, approximation) + b"\0" for k in range(1, 64))
    crossed = b"".join(b"\0" + bytes(0 if x in (y, 7 - y) else 255 for x in range(8))
                       for y in range(8))
    seeds = {
        "jpeg-cut-by-end-marker": dct(1000, 1000, baseline + b"\xff\xd9"),
        "jpeg-cut-without-end-marker": dct(1000, 1000, baseline),
        "jpeg-cut-after-two-block-rows": dct(16, 64, jpeg_start(16, 64) + jpeg_scan(0, 63, 0) +
                                             b"\0\xff\xd9"),
        "jpeg-progressive-many-scans": dct(8, 8, many_scans + b"\xff\xd9"),
        "jpeg-progressive-cut": dct(1000, 1000, jpeg_start(1000, 1000, True) +
                                    jpeg_scan(0, 0, 0) + b"\0" * 8 + b"\xff\xd9"),
        "jpeg-scan-a-colour": dct(1000, 1000, jpeg_start(1000, 1000, False, 3) +
                                  jpeg_scan(0, 63, 0) + b"\0" * 8 + b"\xff\xd9", b"/DeviceRGB"),
        "predictor-png": flate(b"/Predictor 15 /Columns 8", crossed),
        "predictor-huge-columns": flate(b"/Predictor 12 /Columns 1000000000", crossed),
        "predictor-colours-disagree": flate(b"/Predictor 15 /Columns 8 /Colors 3", crossed),
        "predictor-bad-bits": flate(b"/Predictor 2 /Columns 8 /BitsPerComponent 3", crossed),
    }
    for name, payload in seeds.items():
        write("pdf", "seed-pdf-" + name + ".pdf", payload)


def main():
    rng = random.Random(20240601)
    script = lambda n=48: bytes(rng.randrange(256) for _ in range(n))
    data = lambda n: bytes(rng.randrange(256) for _ in range(n))

    # Whole files of several data sizes, around the buffer's 8192 bytes.
    for size in (0, 1, 100, 6144, 6145, 10000, 24000):
        write("read", f"seed-data-{size}", header(laid_out()) + data(size) + script())
    shuffled = laid_out("000017,000009", "090,270")
    rng.shuffle(shuffled)
    write("read", "seed-shuffled", header(shuffled) + data(300) + script())
    write("read", "seed-transposed-id",
          header(["scrdocid: NONE"] + laid_out("1,2", " -180")[1:]) + data(50) + script())
    write("read", "seed-short", header(laid_out())[:1500] + script())
    write("read", "seed-identified-only", b"srcdocid:" + script())

    for size in (0, 10, 5000, 9000, 30000):
        write("write", f"seed-data-{size}", data(size) + script(64))

    for length in (64, 512, 4096):
        write("tags", f"seed-{length}", data(length))

    calstool_seeds(rng, data)
    pdf_seeds()
    pdf_content_seeds()


if __name__ == "__main__":
    main()
