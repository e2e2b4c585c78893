#!/usr/bin/env bash
# The tool's Group 4 decoder against libtiff's on the samples, a 300 dpi A1
# drawing, the same drawing cross-hatched all over, and a 600 dpi A0 page of
# random noise: decoding times from memory, runs interleaved
# (g4_decode_bench), then the time and peak memory of calstool converting
# each page from CALS to PBM.
#   bench/g4_decode_bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build/native}")"
rounds="${2:-5}"
for program in calstool g4_decode_bench drawing_generator; do
  if [ ! -x "$build/bin/$program" ]; then
    echo "no $program in $build/bin (build it first)" >&2
    exit 1
  fi
done
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# A1 at 300 dpi is 7016 x 9933; A0 at 600 dpi 19866 x 28087. The noise is
# random bytes, each pixel black or white with even odds.
"$build/bin/drawing_generator" 7016 9933 a1-drawing.pbm
# The same drawing made dense: cross-hatched all over, by lines 8 pixels
# apart one way and 12 the other.
python3 - a1-drawing.pbm a1-dense.pbm <<'HATCH'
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
{ printf 'P4\n19866 28087\n'; head -c $(((19866 + 7) / 8 * 28087)) /dev/urandom; } > a0-noise.pbm
for page in a1-drawing a1-dense a0-noise; do
  "$build/bin/calstool" convert "$page.pbm" "$page.cal"
done
pages=("$root/samples/drawing-a4-300dpi.cal" "$root/samples/floor-plan-gdal.cal" a1-drawing.cal
       a1-dense.cal a0-noise.cal)
"$build/bin/g4_decode_bench" "$rounds" "${pages[@]}"
for page in "${pages[@]}"; do
  /usr/bin/time -f "$(basename "$page") to PBM with calstool: %e s, peak %M KiB" \
    "$build/bin/calstool" convert "$page" out.pbm
done
