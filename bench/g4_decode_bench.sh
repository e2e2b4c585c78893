#!/usr/bin/env bash
# The tool's Group 4 decoder against libtiff's on the samples, a 300 dpi A1
# drawing, the same drawing cross-hatched all over, a 300 dpi A3 drawing
# hatched the same way and a 600 dpi A0 page of random noise: decoding
# times from memory, runs interleaved (g4_decode_bench), making the rows
# and only verifying them; then, as whole programs, calstool converting the
# hatched A3 to PBM against libtiff's tiffcp -c none on the same page as a
# Group 4 TIFF (goal at most 0.7x), and checking it; then the time and peak
# memory of calstool converting each page from CALS to PBM.
#   bench/g4_decode_bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/timing.sh"
need_peers libtiff-tools /usr/bin/tiffcp
build="$(realpath "${1:-$root/build/native}")"
rounds="${2:-5}"
need_built "$build" calstool g4_decode_bench drawing_generator
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# A1 at 300 dpi is 7016 x 9933; A0 at 600 dpi 19866 x 28087. The noise is
# random bytes, each pixel black or white with even odds.
"$build/bin/drawing_generator" 7016 9933 a1-drawing.pbm
"$build/bin/drawing_generator" 3508 4961 a3-drawing.pbm
# The same drawings made dense: cross-hatched all over, by lines 8 pixels
# apart one way and 12 the other.
for page in a1 a3; do
python3 - $page-drawing.pbm $page-dense.pbm <<'HATCH'
import sys
data = open(sys.argv[1], 'rb').read()
magic, size, pixels = data.split(b'\n', 2)
width, height = map(int, size.split())
stride = (width + 7) // 8
pad = (1 << (stride * 8 - width)) - 1
out = bytearray(magic + b'\n' + size + b'\n')
hatches = {}
for y in range(height):
    key = (y % 8, y % 12)
    if key not in hatches:
        bits = ''.join('1' if (x + y) % 8 == 0 or (x - y) % 12 == 0 else '0'
                       for x in range(stride * 8))
        hatches[key] = int(bits, 2)
    row = int.from_bytes(pixels[y * stride:(y + 1) * stride], 'big') | hatches[key]
    out += (row & ~pad).to_bytes(stride, 'big')
open(sys.argv[2], 'wb').write(out)
HATCH
done
{ printf 'P4\n19866 28087\n'; head -c $(((19866 + 7) / 8 * 28087)) /dev/urandom; } > a0-noise.pbm
for page in a1-drawing a1-dense a3-dense a0-noise; do
  "$build/bin/calstool" convert "$page.pbm" "$page.cal"
done
"$build/bin/calstool" convert a3-dense.cal a3-dense.tif
pages=("$root/samples/drawing-a4-300dpi.cal" "$root/samples/floor-plan-gdal.cal" a1-drawing.cal
       a1-dense.cal a3-dense.cal a0-noise.cal)
"$build/bin/g4_decode_bench" "$rounds" "${pages[@]}"
for _ in $(seq "$rounds"); do
  time_run ours "$build/bin/calstool" convert a3-dense.cal a3-ours.pbm
  time_run tiffcp /usr/bin/tiffcp -c none a3-dense.tif a3-tiffcp.tif
  time_run check "$build/bin/calstool" check a3-dense.cal
done
awk -v ours="${total[ours]}" -v tiffcp="${total[tiffcp]}" -v check="${total[check]}" \
    -v rounds="$rounds" 'BEGIN {
  ms = rounds * 1e6
  printf "hatched A3, %d interleaved rounds: calstool to PBM %.1f ms, tiffcp -c none %.1f ms: " \
         "%.2fx (goal at most 0.7x); calstool check %.1f ms\n", rounds, ours / ms, tiffcp / ms,
         ours / tiffcp, check / ms }'
for page in "${pages[@]}"; do
  /usr/bin/time -f "$(basename "$page") to PBM with calstool: %e s, peak %M KiB" \
    "$build/bin/calstool" convert "$page" out.pbm
done
