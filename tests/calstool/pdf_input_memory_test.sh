#!/usr/bin/env bash
# PDF to CALS in bounded memory: a 600 dpi A0 drawing (19866 x 28087
# pixels) read back from calstool's own PDF (its Group 4 bytes copied, and
# stored turned by --rotate) and from GDAL's (an 8-bit Flate image of
# 558 MB of samples, decoded a row at a time) in less than 32 MiB of peak.
#   pdf_input_memory_test.sh CALSTOOL DRAWING_GENERATOR
# Under RUZ_EMULATOR the bounds grow by the emulator's own (memory_bound.sh).
set -euo pipefail
calstool="$(realpath "$1")"
generator="$(realpath "$2")"
. "$(dirname "$0")/memory_bound.sh"

step() { bounded_convert $((32 * 1024)) "$@"; }

"${emulator[@]}" "$generator" 19866 28087 a0.pbm
"${emulator[@]}" "$calstool" convert --dpi=600 a0.pbm a0.cal
"${emulator[@]}" "$calstool" convert a0.cal ours.pdf
/usr/bin/gdal_translate -q -of PDF a0.cal gdal.pdf
step "calstool's PDF" ours.pdf copied.cal
step "calstool's PDF, turned" --rotate=90 ours.pdf turned.cal
step "GDAL's PDF" gdal.pdf decoded.cal
cmp <(tail -c +2049 a0.cal) <(tail -c +2049 copied.cal) || { echo "FAIL: coded bytes changed"; failed=1; }
"${emulator[@]}" "$calstool" convert decoded.cal decoded.pbm
cmp decoded.pbm a0.pbm || { echo "FAIL: GDAL's PDF gave other pixels"; failed=1; }
exit "$failed"
