#!/usr/bin/env bash
# CALS to PDF in bounded memory: a 600 dpi A0 drawing (19866 x 28087
# pixels) in less than 32 MiB of peak, and a PDF of 100 pages of noise
# (each some 1.5 MB of coded data) in no more than that of 10 of them, give
# or take 4 MiB: the pages' data is never held together; so too as PDF/A.
#   pdf_memory_test.sh CALSTOOL DRAWING_GENERATOR
# Under RUZ_EMULATOR the bounds grow by the emulator's own (memory_bound.sh).
set -euo pipefail
calstool="$(realpath "$1")"
generator="$(realpath "$2")"
. "$(dirname "$0")/memory_bound.sh"


"${emulator[@]}" "$generator" 19866 28087 a0.pbm
"${emulator[@]}" "$calstool" convert --dpi=600 a0.pbm a0.cal
rm a0.pbm
bounded_convert $((32 * 1024)) "600 dpi A0 to PDF" a0.cal a0.pdf

{ printf 'P4\n2480 3508\n'; head -c $((2480 / 8 * 3508)) /dev/urandom; } > noise.pbm
"${emulator[@]}" "$calstool" convert noise.pbm noise.cal
ten=() hundred=()
for _ in $(seq 10); do ten+=(noise.cal); done
for _ in $(seq 100); do hundred+=(noise.cal); done
bounded_convert $((32 * 1024)) "10 pages to PDF" "${ten[@]}" ten.pdf
peak_ten="$peak_kib"
bounded_convert $((32 * 1024)) "100 pages to PDF" "${hundred[@]}" hundred.pdf
peak_hundred="$peak_kib"
if [ "$(stat -c %s hundred.pdf)" -le $((90 * ($(stat -c %s noise.cal) - 2048))) ]; then
  echo "FAIL: the 100-page PDF does not hold the pages' data"
  failed=1
elif [ "$peak_hundred" -gt $((peak_ten + 4096)) ]; then
  echo "FAIL: 100 pages to PDF: peak ${peak_hundred} KiB, 10 pages: ${peak_ten} KiB"
  failed=1
else
  echo "ok: 100 pages to PDF: peak ${peak_hundred} KiB, 10 pages: ${peak_ten} KiB"
fi
# The same as PDF/A, whose metadata holds every page's header records.
bounded_convert $((32 * 1024)) "10 pages to PDF/A" --pdfa "${ten[@]}" ten.pdf
peak_ten="$peak_kib"
bounded_convert $((32 * 1024)) "100 pages to PDF/A" --pdfa "${hundred[@]}" hundred.pdf
peak_hundred="$peak_kib"
if [ "$peak_hundred" -gt $((peak_ten + 4096)) ]; then
  echo "FAIL: 100 pages to PDF/A: peak ${peak_hundred} KiB, 10 pages: ${peak_ten} KiB"
  failed=1
else
  echo "ok: 100 pages to PDF/A: peak ${peak_hundred} KiB, 10 pages: ${peak_ten} KiB"
fi
exit "$failed"
