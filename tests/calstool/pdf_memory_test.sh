#!/usr/bin/env bash
# CALS to PDF in bounded memory: a 600 dpi A0 drawing (19866 x 28087
# pixels) in less than 32 MiB of peak, and a PDF of 100 pages of noise
# (each some 1.5 MB of coded data) in no more than that of 10 of them, give
# or take 4 MiB: the pages' data is never held together; so too as PDF/A.
# A page of more than ten MB of coded data (noise) goes into a PDF, a PDF/A
# and a set of three such pages within 2 MiB of the peak of an A4 drawing:
# the coded bytes are streamed into the output, never held whole.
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

"${emulator[@]}" "$generator" 2480 3508 a4.pbm
"${emulator[@]}" "$calstool" convert a4.pbm a4.cal
{ printf 'P4\n7200 8000\n'; head -c $((7200 / 8 * 8000)) /dev/urandom; } > dense.pbm
"${emulator[@]}" "$calstool" convert dense.pbm dense.cal
rm a4.pbm dense.pbm
if [ "$(stat -c %s dense.cal)" -lt 10000000 ]; then
  echo "FAIL: the dense page holds less than ten MB of coded data"
  failed=1
fi
for kind in plain --pdfa; do
  options=()
  [ "$kind" = plain ] || options=("$kind")
  bounded_convert $((32 * 1024)) "A4 to PDF ($kind)" "${options[@]}" a4.cal a4.pdf
  peak_a4="$peak_kib"
  for pages in 1 3; do
    inputs=()
    for _ in $(seq "$pages"); do inputs+=(dense.cal); done
    bounded_convert $((32 * 1024)) "$pages dense pages to PDF ($kind)" "${options[@]}" \
      "${inputs[@]}" dense.pdf
    if [ "$peak_kib" -gt $((peak_a4 + 2048)) ]; then
      echo "FAIL: $pages dense pages to PDF ($kind): peak ${peak_kib} KiB, an A4: ${peak_a4} KiB"
      failed=1
    elif ! /usr/bin/qpdf --check dense.pdf >/dev/null; then
      echo "FAIL: $pages dense pages to PDF ($kind): qpdf --check refuses it"
      failed=1
    else
      echo "ok: $pages dense pages to PDF ($kind): peak ${peak_kib} KiB, an A4: ${peak_a4} KiB"
    fi
  done
done
rm dense.cal dense.pdf a4.cal a4.pdf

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
