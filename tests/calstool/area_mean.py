#!/usr/bin/python3
"""Compares a thumbnail with the area mean of the page it was made from.

    area_mean.py PAGE.pbm THUMBNAIL.png THUMBNAIL.pgm

PAGE.pbm is the upright page (binary PBM, 1 is black); THUMBNAIL.png the
thumbnail and THUMBNAIL.pgm the same pixels as a binary PGM that another
program decoded. Each thumbnail pixel is computed here as the grey mean of
the page area it covers, from overlap lengths in floating point. Prints
"WIDTHxHEIGHT BITDEPTH COLOURTYPE MAXDIFF": the thumbnail's size, the PNG
header's pixel format and the largest difference in grey levels.
"""
import struct
import sys

import numpy as np


def netpbm(path, magic):
    data = open(path, "rb").read()
    fields, at = [], 0
    wanted = 3 if magic == b"P4" else 4
    while len(fields) < wanted:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == magic, path
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data, np.uint8, offset=at + 1)
    if magic == b"P4":
        rows = pixels[: height * ((width + 7) // 8)].reshape(height, -1)
        return np.unpackbits(rows, axis=1)[:, :width].astype(np.float64)
    assert int(fields[3]) == 255, path
    return pixels[: width * height].reshape(height, width).astype(np.float64)


def overlaps(page, out):
    """out x page: how much of page pixel i output pixel j covers, in page pixels."""
    edges = np.arange(out + 1) * (page / out)
    lo, hi = edges[:-1, None], edges[1:, None]
    i = np.arange(page)[None, :]
    return np.clip(np.minimum(hi, i + 1) - np.maximum(lo, i), 0, None)


def main():
    ink = netpbm(sys.argv[1], b"P4")
    thumbnail = netpbm(sys.argv[3], b"P5")
    with open(sys.argv[2], "rb") as png:
        head = png.read(26)
    bit_depth, colour_type = head[24], head[25]
    (height, width), (out_height, out_width) = ink.shape, thumbnail.shape
    covered = overlaps(height, out_height) @ ink @ overlaps(width, out_width).T
    mean = covered / ((height / out_height) * (width / out_width))
    expected = 255 * (1 - mean)
    difference = np.abs(thumbnail - expected).max()
    print(f"{out_width}x{out_height} {bit_depth} {colour_type} {difference:.3f}")


main()
