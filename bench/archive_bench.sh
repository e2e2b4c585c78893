#!/usr/bin/env bash
# Times calstool on a folder of 200 dense 300 dpi A1 drawings (9933 x 7016,
# each of its own layout, made by the drawing generator of the tests and
# written as CALS by calstool; kept under build/archive-bench between runs):
# - check -j 1 against check -j $(nproc) in the same run; the goal is a rate
#   on all cores of at least 0.7 x cores x the single worker's;
# - check -j 1 with the SHA-256 checksum (check --json) against check -j 1
#   without it; the goal is at most 1.15x;
# - convert --to png -j $(nproc) against GDAL's gdal_translate to PNG run
#   on the same files by xargs -P $(nproc); the goal is 4x GDAL's speed;
# - check --report against check, at one worker and on all cores; the goal
#   is at most 1.3x;
# - the peak memory (GNU time) of both runs on all cores against 32 MiB per
#   worker plus 32 MiB.
#   bench/archive_bench.sh [CALSTOOL] [DRAWING_GENERATOR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
calstool="$(realpath "${1:-$root/build/native/bin/calstool}")"
generator="$(realpath "${2:-$root/build/native/bin/drawing_generator}")"
for tool in "$calstool" "$generator"; do
  if [ ! -x "$tool" ]; then
    echo "no $tool: build calstool and drawing_generator first" >&2
    exit 1
  fi
done
. "$root/bench/timing.sh"
need_peers "gdal-bin time" /usr/bin/gdal_translate /usr/bin/time
cores="$(nproc)"
count=200
drawings="$root/build/archive-bench/drawings"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The drawings, made once for each version of the generator: seed i, a
# density of 4 to 10.
stamp="$(sha1sum "$root/tests/calstool/drawing_generator.cpp" | cut -c1-40)"
if [ "$(cat "$drawings/.made-by" 2>/dev/null)" != "$stamp" ]; then
  echo "making $count drawings in $drawings ..."
  rm -rf "$drawings"
  mkdir -p "$drawings"
  seq -w 1 "$count" | xargs -P "$cores" -I{} sh -c '
    pbm="$3/{}.pbm"
    "$1" 9933 7016 "$pbm" {} $(( 4 + 1{} % 7 )) && "$2" convert "$pbm" "$4/sheet-{}.cal"
    status=$?
    rm -f "$pbm"
    exit $status' sh "$generator" "$calstool" "$work" "$drawings"
  echo "$stamp" >"$drawings/.made-by"
fi
megabytes="$(du -sm "$drawings" | cut -f1)"

seconds() { # COMMAND...: its wall time in seconds, its output dropped
  local start end
  start="$(date +%s%N)"
  "$@" >/dev/null 2>&1
  end="$(date +%s%N)"
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
cpu_seconds() { # COMMAND...: the processor time (user and system) it took
  /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.2f", $1 + $2 }' "$work/cpu"
}
peak_kib() { # COMMAND...: its peak resident memory in KiB
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || true
  tail -1 "$work/peak"
}

echo "$count drawings of 9933 x 7016 pixels, $megabytes MB of CALS, $cores cores" \
  "(load average $(cut -d' ' -f1 /proc/loadavg) before the runs)"

# Check: one worker, then one per core, warm caches for both; the best of
# three rounds each, taken in turn, so that a moment of load from elsewhere
# on the machine counts less.
best() { # CURRENT NEW: the smaller
  awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'
}
"$calstool" check --quiet "$drawings" >/dev/null
one=""
all=""
for _ in 1 2 3; do
  one="$(best "$one" "$(seconds "$calstool" check --quiet -j 1 "$drawings")")"
  all="$(best "$all" "$(seconds "$calstool" check --quiet -j "$cores" "$drawings")")"
done
awk -v one="$one" -v all="$all" -v n="$count" -v cores="$cores" 'BEGIN {
  single = n / one; multi = n / all
  printf "check -j 1: %.2f s, %.1f files/s; check -j %d: %.2f s, %.1f files/s\n", \
         one, single, cores, all, multi
  printf "  all cores at %.2f x cores x the single rate (goal at least 0.7)\n", \
         multi / (cores * single) }'

# The processor time of both: the work does not grow with the workers, so a
# rate on all cores short of the goal means cores taken by other work.
echo "  processor time: -j 1 $(cpu_seconds "$calstool" check --quiet -j 1 "$drawings") s," \
  "-j $cores $(cpu_seconds "$calstool" check --quiet -j "$cores" "$drawings") s"

# Check with the SHA-256 that --json carries, taken from the reads of the
# decoding, against check without it; one worker, rounds in turn. The goal
# is at most 1.15x.
plain=""
hashed=""
for _ in 1 2 3; do
  plain="$(best "$plain" "$(seconds "$calstool" check --quiet -j 1 "$drawings")")"
  hashed="$(best "$hashed" "$(seconds "$calstool" check --quiet --json -j 1 "$drawings")")"
done
awk -v plain="$plain" -v hashed="$hashed" 'BEGIN {
  printf "check -j 1 with SHA-256: %.2f s against %.2f s without: %.3fx (goal at most 1.15x)\n", \
         hashed, plain, hashed / plain }'

# check --report against check, at one worker and at one per core, runs
# interleaved: the report's thumbnails come from the check's own decoding,
# so the goal is at most 1.3x.
for _ in 1 2 3 4 5; do
  for workers in 1 "$cores"; do
    time_run "check $workers" "$calstool" check --quiet -j "$workers" "$drawings"
    rm -rf "$work/report"
    time_run "report $workers" "$calstool" check --quiet -j "$workers" --report "$work/report" \
      "$drawings"
  done
done
for workers in 1 "$cores"; do
  awk -v check="${total[check $workers]}" -v report="${total[report $workers]}" \
      -v workers="$workers" 'BEGIN {
    printf "check -j %d --report: %.2f s against check %.2f s, 5 runs each: %.2fx (goal at most 1.3x)\n", \
           workers, report / 5e9, check / 5e9, report / check }'
done

# Convert to PNG: calstool's workers against GDAL's processes.
ours="$(seconds "$calstool" convert --quiet --to png --out-dir "$work/ours" -j "$cores" "$drawings")"
mkdir -p "$work/gdal"
gdal="$(seconds sh -c 'cd "$1" && ls | xargs -P "$2" -I{} /usr/bin/gdal_translate -q -of PNG {} "$3/{}.png"' \
  sh "$drawings" "$cores" "$work/gdal")"
if [ "$(find "$work/gdal" -name '*.png' | wc -l)" -ne "$count" ] ||
   [ "$(find "$work/ours" -name '*.png' | wc -l)" -ne "$count" ]; then
  echo "a conversion did not write every PNG" >&2
  exit 1
fi
awk -v ours="$ours" -v gdal="$gdal" -v cores="$cores" 'BEGIN {
  printf "to PNG: calstool -j %d %.2f s, gdal_translate by xargs -P %d %.2f s: %.1fx faster (goal at least 4x)\n", \
         cores, ours, cores, gdal, gdal / ours }'

# Peak memory of the runs on all cores.
rm -rf "$work/ours"
check_peak="$(peak_kib "$calstool" check --quiet -j "$cores" "$drawings")"
convert_peak="$(peak_kib "$calstool" convert --quiet --to png --out-dir "$work/ours" -j "$cores" "$drawings")"
awk -v check="$check_peak" -v convert="$convert_peak" -v cores="$cores" 'BEGIN {
  bound = (32 * cores + 32) * 1024
  printf "peak memory, -j %d: check %.1f MiB, convert to PNG %.1f MiB (bound %d MiB)\n", \
         cores, check / 1024, convert / 1024, bound / 1024 }'
