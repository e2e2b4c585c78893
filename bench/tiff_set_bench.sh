#!/usr/bin/env bash
# A set of 100 sheets to one multi-page Group 4 TIFF against the same 100
# sheets to single TIFFs, runs interleaved: the single TIFFs by one
# many-file run on one worker (the same work, page for page) and by 100
# runs of calstool, one a sheet. Then the peak memory of the set of 100
# against a set of 10, and --one-per-folder over 10 folders of 10 sheets.
# The sheets are dense 300 dpi A4 drawings of the generator.
#   bench/tiff_set_bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build/native}")"
rounds="${2:-5}"
calstool="$build/bin/calstool"
. "$root/bench/timing.sh"
need_built "$build" calstool drawing_generator
need_peers "time" /usr/bin/time
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"

"$build/bin/drawing_generator" 2480 3508 drawing.pbm 1 10
"$calstool" convert --dpi=300 drawing.pbm sheet.cal
rm drawing.pbm
mkdir -p sheets
sheets=()
for n in $(seq 100); do
  cp sheet.cal "sheets/sheet-$n.cal"
  sheets+=("sheets/sheet-$n.cal")
done
one_by_one() {
  local sheet
  for sheet in "${sheets[@]}"; do "$calstool" convert "$sheet" one.tif; done
}
for _ in $(seq "$rounds"); do
  time_run "set" "$calstool" convert "${sheets[@]}" set.tif
  time_run "singles" "$calstool" convert --to tif --out-dir singles -j 1 sheets
  rm -rf singles
  time_run "processes" one_by_one
done
awk -v set="${total[set]}" -v singles="${total[singles]}" -v processes="${total[processes]}" \
    -v rounds="$rounds" 'BEGIN {
  ms = rounds * 1e6
  printf "100 dense A4 sheets: one TIFF of 100 pages %.1f ms, 100 single TIFFs %.1f ms " \
         "(one run, one worker), %.1f ms (100 runs)\n", set / ms, singles / ms, processes / ms
  printf "  the set against the single TIFFs: %.2fx (goal at most 1.2x)\n", set / singles }'
echo "  sizes: the set $(stat -c %s set.tif) bytes, the sheet $(stat -c %s sheet.cal) bytes"

peak() { # LABEL ARGUMENTS...: calstool convert's peak memory
  /usr/bin/time -o peak.txt -f %M "$calstool" convert "${@:2}" >/dev/null
  echo "$1: peak $(tail -n 1 peak.txt) KiB"
}
peak "10 sheets to one TIFF" "${sheets[@]:0:10}" ten.tif
peak "100 sheets to one TIFF (goal: no more than 10)" "${sheets[@]}" hundred.tif
mkdir -p folders
for f in $(seq 10); do
  mkdir -p "folders/set-$f"
  for n in $(seq 10); do cp sheet.cal "folders/set-$f/sheet-$n.cal"; done
done
start="$(date +%s%N)"
"$calstool" convert --to pdf --one-per-folder --out-dir per-folder -q folders >/dev/null
end="$(date +%s%N)"
echo "10 folders of 10 sheets to 10 PDFs, one per folder on every core: $(( (end - start) / 1000000 )) ms"
