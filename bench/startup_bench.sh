#!/usr/bin/env bash
# Start-up: `calstool info` of the A4 sample against `tiffinfo` of the same
# page as a TIFF (written by calstool), interleaved, each round 20 runs of
# each; then the shared libraries each loads and the loader's symbol
# relocations at start. A command that reads no PDF or TIFF and takes no
# checksum loads neither calstool's PDF module (libqpdf and what it brings),
# its TIFF module (libtiff and its codecs) nor its checksum module
# (libcrypto).
#   bench/startup_bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build/native}")"
rounds="${2:-5}"
calstool="$build/bin/calstool"
. "$root/bench/timing.sh"
need_built "$build" calstool
need_peers "libtiff-tools" /usr/bin/tiffinfo
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cp "$root/samples/drawing-a4-300dpi.cal" a4.cal
"$calstool" convert a4.cal a4.tif

twenty() { for _ in $(seq 20); do "$@"; done; }
for _ in $(seq "$rounds"); do
  time_run calstool twenty "$calstool" info a4.cal
  time_run tiffinfo twenty /usr/bin/tiffinfo a4.tif
done
awk -v calstool="${total[calstool]}" -v tiffinfo="${total[tiffinfo]}" -v rounds="$rounds" 'BEGIN {
  runs = rounds * 20 * 1e6
  printf "calstool info %.2f ms, tiffinfo %.2f ms a run: %.2fx (goal at most 1.4x)\n",
         calstool / runs, tiffinfo / runs, calstool / tiffinfo }'
# libraries LABEL COMMAND...: what the loader maps and starts for COMMAND.
libraries() {
  LD_DEBUG=libs,statistics "${@:2}" >/dev/null 2>loader.txt
  echo "$1: $(grep -c 'calling init:' loader.txt) shared objects started," \
       "$(sed -n 's/.*final number of relocations: //p' loader.txt | tail -n 1) symbol relocations"
}
libraries "calstool info" "$calstool" info a4.cal
libraries "calstool convert to PDF" "$calstool" convert a4.cal a4.pdf
libraries "calstool check --json" "$calstool" check --json a4.cal
libraries "tiffinfo" /usr/bin/tiffinfo a4.tif
