#!/usr/bin/env bash
# CALS sets to one multi-page TIFF in memory that does not follow the page
# count: 100 pages of noise (each some 1.5 MB of coded data) in no more
# than 10 of them take, give or take 4 MiB, and each within 32 MiB.
#   tiff_set_memory_test.sh CALSTOOL
# Under RUZ_EMULATOR the bounds grow by the emulator's own (memory_bound.sh).
set -euo pipefail
calstool="$(realpath "$1")"
. "$(dirname "$0")/memory_bound.sh"

{ printf 'P4\n2480 3508\n'; head -c $((2480 / 8 * 3508)) /dev/urandom; } > noise.pbm
"${emulator[@]}" "$calstool" convert noise.pbm noise.cal
ten=() hundred=()
for _ in $(seq 10); do ten+=(noise.cal); done
for _ in $(seq 100); do hundred+=(noise.cal); done
bounded_convert $((32 * 1024)) "10 pages to one TIFF" "${ten[@]}" ten.tif
peak_ten="$peak_kib"
bounded_convert $((32 * 1024)) "100 pages to one TIFF" "${hundred[@]}" hundred.tif
peak_hundred="$peak_kib"
if [ "$(stat -c %s hundred.tif)" -le $((100 * ($(stat -c %s noise.cal) - 2048))) ]; then
  echo "FAIL: the 100-page TIFF does not hold the pages' data"
  failed=1
elif [ "$peak_hundred" -gt $((peak_ten + 4096)) ]; then
  echo "FAIL: 100 pages to one TIFF: peak ${peak_hundred} KiB, 10 pages: ${peak_ten} KiB"
  failed=1
else
  echo "ok: 100 pages to one TIFF: peak ${peak_hundred} KiB, 10 pages: ${peak_ten} KiB"
fi
exit "$failed"
