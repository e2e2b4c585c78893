#!/usr/bin/env bash
# A CALS page of random noise, whose coded data (about 84 MB) is larger
# than the 64 MiB bound, converts to PBM in less than 64 MiB of peak
# memory, pixels intact: decoding holds a fixed buffer of the data, never
# the data whole.
#   coded_memory_test.sh CALSTOOL
# Under RUZ_EMULATOR the bound grows by the emulator's own (memory_bound.sh).
set -euo pipefail
calstool="$(realpath "$1")"
. "$(dirname "$0")/memory_bound.sh"
limit_kib=$((64 * 1024))

width=16000 height=20000
{ printf 'P4\n%d %d\n' "$width" "$height"; head -c $((width / 8 * height)) /dev/urandom; } \
  > noise.pbm
"${emulator[@]}" "$calstool" convert noise.pbm noise.cal
coded=$(($(stat -c %s noise.cal) - 2048))
if [ "$coded" -le $((limit_kib * 1024)) ]; then
  echo "FAIL: the noise page holds only $coded coded bytes, not more than the bound"
  exit 1
fi
bounded_convert "$limit_kib" "$coded coded bytes decoded" noise.cal out.pbm
cmp out.pbm noise.pbm
exit "$failed"
