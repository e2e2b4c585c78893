"""Threads that read pages at once scale (the interpreter's lock is let go
while a page decodes), and a large page costs its array and little more."""

import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

import ruzivoz
from conftest import drawing


# Under the sanitizers the pages are read as here, but neither time nor
# memory is held to a bound: their runtimes change both.
SANITIZED = os.environ.get("RUZIVOZ_TESTS_SANITIZED") == "1"


def ink_count(path):
    return int(ruzivoz.open(path).to_numpy().sum())


@pytest.mark.skipif(len(os.sched_getaffinity(0)) < 8, reason="needs 8 cores of its own")
def test_eight_threads_read_eight_sheets_in_under_0_4_of_one_thread(dense_a1_sheets):
    # The best of three tries of each, so that a moment of other load on a
    # shared machine does not decide it.
    def timed(run):
        best, result = float("inf"), None
        for _ in range(3):
            start = time.perf_counter()
            result = run()
            best = min(best, time.perf_counter() - start)
        return best, result

    one, counts = timed(lambda: [ink_count(path) for path in dense_a1_sheets])
    with ThreadPoolExecutor(8) as pool:
        eight, counts_at_once = timed(lambda: list(pool.map(ink_count, dense_a1_sheets)))
    assert counts_at_once == counts and len(set(counts)) == 8
    if not SANITIZED:
        assert eight <= 0.4 * one, f"8 threads {eight:.3f} s, one thread {one:.3f} s"


MEASURE = """
import resource, sys, ruzivoz
page = ruzivoz.open(sys.argv[1])
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
array = page.to_numpy(packed=True)
after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(array.nbytes, (after - before) * 1024)
"""


@pytest.mark.skipif(SANITIZED, reason="the sanitizers' allocator holds memory of its own")
def test_a_600_dpi_a0_page_packed_costs_its_array_and_little_more(work):
    a0 = drawing(work, "a0-600", 19866, 28087, 3, dpi=600)
    out = subprocess.run([sys.executable, "-c", MEASURE, str(a0)], capture_output=True,
                         text=True, check=True, env=os.environ).stdout.split()
    size, grown = int(out[0]), int(out[1])
    assert size == 28087 * ((19866 + 7) // 8)
    assert grown < 1.5 * size + 32 * 2**20, f"{grown / 2**20:.1f} MiB for {size / 2**20:.1f} MiB"
