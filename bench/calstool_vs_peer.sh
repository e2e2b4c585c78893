#!/usr/bin/env bash
# Times calstool convert from CALS to PNG and to PBM on a 300 dpi A3 drawing
# against ImageMagick (an independent converter from Debian's packages) on
# the same file, runs interleaved, and prints calstool's time as a ratio of
# the peer's. The goal is a ratio of at most 0.5.
#   bench/calstool_vs_peer.sh [CALSTOOL] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
calstool="$(realpath "${1:-$root/build/native/bin/calstool}")"
rounds="${2:-5}"
if ! command -v convert >/dev/null; then
  echo "needs ImageMagick: apt-get install imagemagick" >&2
  exit 1
fi
if [ ! -x "$calstool" ]; then
  echo "no calstool at $calstool (build it first: scripts/demo)" >&2
  exit 1
fi
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# The drawing: an A3 sheet at 300 dpi (3508 x 4961) with a frame, a grid,
# circles and hatching, written as CALS by ImageMagick itself.
draw=(-draw "rectangle 80,80 3428,4881")
for x in $(seq 300 300 3300); do draw+=(-draw "line $x,80 $x,4881"); done
for y in $(seq 300 300 4800); do draw+=(-draw "line 80,$y 3428,$y"); done
for r in 200 450 700 950 1200 1450; do draw+=(-draw "circle 1754,2480 $((1754 + r)),2480"); done
for k in $(seq 0 40 1600); do draw+=(-draw "line $((200 + k)),4200 $((600 + k)),4700"); done
convert -size 3508x4961 xc:white -fill none -stroke black -strokewidth 3 "${draw[@]}" \
  -monochrome -density 300 CALS:a3.cal

. "$root/bench/timing.sh"
for _ in $(seq "$rounds"); do
  time_run calstool_png "$calstool" convert a3.cal ours.png
  time_run peer_png convert a3.cal peer.png
  time_run calstool_pbm "$calstool" convert a3.cal ours.pbm
  time_run peer_pbm convert a3.cal peer.pbm
done

echo "300 dpi A3 drawing ($(stat -c %s a3.cal) bytes of CALS), $rounds interleaved rounds each"
for target in png pbm; do
  ours=${total[calstool_$target]}
  peer=${total[peer_$target]}
  awk -v ours="$ours" -v peer="$peer" -v rounds="$rounds" -v t="${target^^}" 'BEGIN {
    printf "CALS to %s: calstool %.1f ms, ImageMagick %.1f ms a run: ratio %.3f", \
           t, ours / rounds / 1e6, peer / rounds / 1e6, ours / peer
    print " (goal at most 0.5)" }'
done
