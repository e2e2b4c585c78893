#!/usr/bin/env bash
# A CALS page of random noise, whose coded data (about 84 MB) is larger
# than the 64 MiB bound, converts to PBM in less than 64 MiB of peak
# memory, pixels intact: decoding holds a fixed buffer of the data, never
# the data whole.
#   coded_memory_test.sh CALSTOOL
# RUZ_EMULATOR, when set, is the command that runs it (Wine for Windows
# programs); the peak is then that of the process that runs calstool.
set -euo pipefail
calstool="$(realpath "$1")"
read -r -a emulator <<< "${RUZ_EMULATOR:-}"
limit_kib=$((64 * 1024))
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# The emulator may run the program as another user.
[ ${#emulator[@]} -eq 0 ] || chmod a+rwx "$dir"
cd "$dir"

width=16000 height=20000
{ printf 'P4\n%d %d\n' "$width" "$height"; head -c $((width / 8 * height)) /dev/urandom; } \
  > noise.pbm
"${emulator[@]}" "$calstool" convert noise.pbm noise.cal
coded=$(($(stat -c %s noise.cal) - 2048))
if [ "$coded" -le $((limit_kib * 1024)) ]; then
  echo "FAIL: the noise page holds only $coded coded bytes, not more than the bound"
  exit 1
fi
/usr/bin/time -o peak.txt -f %M "${emulator[@]}" "$calstool" convert noise.cal out.pbm
peak="$(tail -n 1 peak.txt)"
cmp out.pbm noise.pbm
if [ "$peak" -ge "$limit_kib" ]; then
  echo "FAIL: $coded coded bytes decoded in a peak of ${peak} KiB (limit ${limit_kib} KiB)"
  exit 1
fi
echo "ok: $coded coded bytes decoded in a peak of ${peak} KiB, pixels intact"
