#!/usr/bin/env python3
"""Writes the base seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Each target reads its script from the input's last bytes, so a seed is the
payload (a CALS file, or data to write) followed by bytes for the script.
The seeds are fixed: the same run always writes the same files. Inputs
that once found a fault are kept beside them under other names.
"""
import pathlib
import random

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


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


if __name__ == "__main__":
    main()
