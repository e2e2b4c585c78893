#!/usr/bin/python3
"""Times ruzivoz.open(p).to_numpy() on a dense 300 dpi A1 drawing against
calstool convert X.cal X.pbm followed by numpy's read of that PBM into the
same (H, W) bool array, and against GDAL's Python binding
(gdal.Open(p).ReadAsArray()), each a whole process from its start, runs
interleaved, and prints the medians and the ratios. The goal is a ratio of
at most 1.2 to calstool and numpy.
    bench/python_bench.py [BUILD_DIR] [ROUNDS]
BUILD_DIR (build/native) holds bin/calstool, bin/drawing_generator and the
package assembled in python/."""

import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

root = Path(__file__).resolve().parent.parent
build = Path(sys.argv[1] if len(sys.argv) > 1 else root / "build/native").resolve()
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
python = "/usr/bin/python3"

OURS = "import sys, ruzivoz; ruzivoz.open(sys.argv[1]).to_numpy()"
PBM_READ = """import sys, numpy
data = open(sys.argv[1], 'rb').read()
head = data.split(maxsplit=3)
width, height = int(head[1]), int(head[2])
packed = numpy.frombuffer(data, numpy.uint8, offset=len(data) - height * ((width + 7) // 8))
numpy.unpackbits(packed.reshape(height, -1), axis=1)[:, :width].astype(bool)
"""
GDAL = "import sys; from osgeo import gdal; gdal.UseExceptions(); gdal.Open(sys.argv[1]).ReadAsArray()"


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, PYTHONPATH=str(build / "python")))


def main():
    with tempfile.TemporaryDirectory() as work:
        pbm_in, cal, pbm = (Path(work) / name for name in ("a1.pbm", "a1.cal", "out.pbm"))
        run(str(build / "bin/drawing_generator"), "9933", "7016", str(pbm_in), "1", "10")
        run(str(build / "bin/calstool"), "convert", str(pbm_in), str(cal))
        jobs = {
            "ruzivoz to_numpy": lambda: run(python, "-c", OURS, str(cal)),
            "calstool convert + numpy read": lambda: (
                run(str(build / "bin/calstool"), "convert", str(cal), str(pbm)),
                run(python, "-c", PBM_READ, str(pbm))),
            "GDAL ReadAsArray": lambda: run(python, "-c", GDAL, str(cal)),
        }
        times = {name: [] for name in jobs}
        for job in jobs.values():  # a warm-up of each
            job()
        for _ in range(rounds):
            for name, job in jobs.items():
                start = time.perf_counter()
                job()
                times[name].append(time.perf_counter() - start)
        medians = {name: statistics.median(values) for name, values in times.items()}
        ours = medians["ruzivoz to_numpy"]
        print(f"dense 300 dpi A1 (9933 x 7016, {cal.stat().st_size} bytes), medians of {rounds}:")
        for name, median in medians.items():
            print(f"  {name:32} {median * 1000:8.1f} ms   ruzivoz / this {ours / median:5.2f}")


if __name__ == "__main__":
    main()
