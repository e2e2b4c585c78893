#!/usr/bin/env bash
# PNG output on many cores, many-file memory, and PDF input of Flate
# images; runs interleaved, medians of ROUNDS, ratios against their goals:
# - a dense A0 at 300 and 600 dpi to PNG on every core against the same
#   run held to one core (taskset); goal at most 0.35x;
# - with BASELINE (an older calstool): the PNG's size against its, goal
#   at most 1.1x; the peak memory of convert --to png -j $(nproc) over
#   1000 dense 300 dpi A1 sheets of which every 13th (76) is stored
#   turned, and over the plain sheets alone, against its (goal at most
#   48 MiB); a dense A1 as an
#   8-bit grey Flate image in a PDF (img2pdf) to CALS against its time,
#   goal at most 0.6x.
#   bench/png_bench.sh [BUILD_DIR] [BASELINE] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build/native}")"
baseline="${2:+$(realpath "$2")}"
rounds="${3:-5}"
calstool="$build/bin/calstool"
generator="$build/bin/drawing_generator"
. "$root/bench/timing.sh"
need_built "$build" calstool drawing_generator
need_peers "time util-linux" /usr/bin/time /usr/bin/taskset
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cores="$(nproc)"
echo "$cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs"

# median of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# wall COMMAND...: its wall time in seconds, its output dropped
wall() {
  local start end
  start="$(date +%s%N)"
  "$@" >/dev/null 2>&1
  end="$(date +%s%N)"
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}
# peak COMMAND...: its peak resident memory in KiB
peak() {
  /usr/bin/time -f %M -o peak.txt "$@" >/dev/null 2>&1 || true
  tail -n 1 peak.txt
}

"$generator" 9933 14043 page.pbm 1 10
"$calstool" convert --dpi=300 page.pbm a0-300.cal
"$generator" 19866 28087 page.pbm 1 10
"$calstool" convert --dpi=600 page.pbm a0-600.cal
rm page.pbm
for page in a0-300 a0-600; do
  : >all.txt
  : >one.txt
  for _ in $(seq "$rounds"); do
    wall "$calstool" convert $page.cal all.png >>all.txt
    wall /usr/bin/taskset -c 0 "$calstool" convert $page.cal one.png >>one.txt
  done
  cmp -s all.png one.png || { echo "$page: the PNG differs with the cores" >&2; exit 1; }
  awk -v all="$(median <all.txt)" -v one="$(median <one.txt)" -v page=$page -v cores="$cores" \
    'BEGIN { printf "%s to PNG: %d cores %.3f s, one core %.3f s: %.2fx (goal at most 0.35x)\n", \
             page, cores, all, one, all / one }'
  if [ -n "$baseline" ]; then
    "$baseline" convert $page.cal baseline.png
    awk -v ours="$(stat -c %s all.png)" -v theirs="$(stat -c %s baseline.png)" \
      'BEGIN { printf "  PNG size %d bytes, %.3fx the baseline'"'"'s (goal at most 1.1x)\n", ours, ours / theirs }'
  fi
done
[ -n "$baseline" ] || exit 0

# Many files: the archive benchmark's A1 sheets, every 13th stored turned.
mkdir sheets plain
seq 1 1000 | xargs -P "$cores" -I{} sh -c '
  rotate=""
  [ $(({} % 13)) -eq 0 ] && rotate=--rotate=90
  "$1" 9933 7016 s{}.pbm {} $((4 + {} % 7)) && "$2" convert --dpi=300 $rotate s{}.pbm sheets/s{}.cal
  status=$?
  rm -f s{}.pbm
  [ -n "$rotate" ] || ln sheets/s{}.cal plain/s{}.cal
  exit $status' sh "$generator" "$calstool"
for set in sheets plain; do
  : >ours.txt
  : >theirs.txt
  for _ in $(seq "$rounds"); do
    rm -rf out
    peak "$calstool" convert --quiet --to png -j "$cores" --out-dir out $set >>ours.txt
    rm -rf out
    peak "$baseline" convert --quiet --to png -j "$cores" --out-dir out $set >>theirs.txt
  done
  awk -v ours="$(median <ours.txt)" -v theirs="$(median <theirs.txt)" -v set=$set -v cores="$cores" \
    'BEGIN { printf "convert --to png -j %d, %s: peak %.1f MiB, the baseline %.1f MiB (goal at most 48 MiB)\n", \
             cores, set == "sheets" ? "1000 sheets, 76 turned" : "the 924 plain sheets", ours / 1024, theirs / 1024 }'
done

# A dense A1 as an 8-bit grey Flate image.
if /usr/bin/python3 -c 'import img2pdf, PIL' 2>/dev/null; then
  "$generator" 7016 9933 a1.pbm 1 10
  /usr/bin/python3 - <<'PDF'
from PIL import Image
import img2pdf
Image.open('a1.pbm').convert('L').save('a1.png')
open('a1.pdf', 'wb').write(img2pdf.convert('a1.png', layout_fun=img2pdf.get_fixed_dpi_layout_fun((300, 300))))
PDF
  : >ours.txt
  : >theirs.txt
  for _ in $(seq "$rounds"); do
    wall "$calstool" convert a1.pdf ours.cal >>ours.txt
    wall "$baseline" convert a1.pdf theirs.cal >>theirs.txt
  done
  cmp -s ours.cal theirs.cal || { echo "the PDF's CALS differs from the baseline's" >&2; exit 1; }
  awk -v ours="$(median <ours.txt)" -v theirs="$(median <theirs.txt)" \
    'BEGIN { printf "Flate 8-bit grey A1 PDF to CALS: %.3f s, the baseline %.3f s: %.2fx (goal at most 0.6x)\n", \
             ours, theirs, ours / theirs }'
else
  echo "the PDF input run needs img2pdf and Pillow: apt-get install python3-img2pdf python3-pil" >&2
fi
