#!/usr/bin/env bash
# CALS to PDF in bounded memory: a 600 dpi A0 drawing (19866 x 28087
# pixels) in less than 32 MiB of peak, and a PDF of 100 pages of noise
# (each some 1.5 MB of coded data) in no more than that of 10 of them, give
# or take 4 MiB: the pages' data is never held together.
#   pdf_memory_test.sh CALSTOOL DRAWING_GENERATOR
# RUZ_EMULATOR, when set, is the command that runs them (Wine for Windows
# programs); the peak is then that of the process that runs calstool.
set -euo pipefail
calstool="$(realpath "$1")"
generator="$(realpath "$2")"
read -r -a emulator <<< "${RUZ_EMULATOR:-}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# The emulator may run the programs as another user.
[ ${#emulator[@]} -eq 0 ] || chmod a+rwx "$dir"
cd "$dir"

failed=0
peak_of() { # OUT.pdf IN... : the peak in KiB of converting the inputs
  /usr/bin/time -o peak.txt -f %M "${emulator[@]}" "$calstool" convert "${@:2}" "$1" >/dev/null
  tail -n 1 peak.txt
}

"${emulator[@]}" "$generator" 19866 28087 a0.pbm
"${emulator[@]}" "$calstool" convert --dpi=600 a0.pbm a0.cal
rm a0.pbm
limit_kib=$((32 * 1024))
peak="$(peak_of a0.pdf a0.cal)"
if [ "$peak" -ge "$limit_kib" ]; then
  echo "FAIL: 600 dpi A0 to PDF: peak memory ${peak} KiB (limit ${limit_kib} KiB)"
  failed=1
else
  echo "ok: 600 dpi A0 to PDF: peak memory ${peak} KiB"
fi

{ printf 'P4\n2480 3508\n'; head -c $((2480 / 8 * 3508)) /dev/urandom; } > noise.pbm
"${emulator[@]}" "$calstool" convert noise.pbm noise.cal
ten=() hundred=()
for _ in $(seq 10); do ten+=(noise.cal); done
for _ in $(seq 100); do hundred+=(noise.cal); done
peak_ten="$(peak_of ten.pdf "${ten[@]}")"
peak_hundred="$(peak_of hundred.pdf "${hundred[@]}")"
if [ "$(stat -c %s hundred.pdf)" -le $((90 * ($(stat -c %s noise.cal) - 2048))) ]; then
  echo "FAIL: the 100-page PDF does not hold the pages' data"
  failed=1
elif [ "$peak_hundred" -gt $((peak_ten + 4096)) ]; then
  echo "FAIL: 100 pages to PDF: peak ${peak_hundred} KiB, 10 pages: ${peak_ten} KiB"
  failed=1
else
  echo "ok: 100 pages to PDF: peak ${peak_hundred} KiB, 10 pages: ${peak_ten} KiB"
fi
exit "$failed"
