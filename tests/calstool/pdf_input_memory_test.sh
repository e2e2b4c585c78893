#!/usr/bin/env bash
# PDF to CALS in bounded memory: a 600 dpi A0 drawing (19866 x 28087
# pixels) read back from calstool's own PDF (its Group 4 bytes copied, and
# stored turned by --rotate) and from GDAL's (an 8-bit Flate image of
# 558 MB of samples, decoded a row at a time) in less than 32 MiB of peak.
#   pdf_input_memory_test.sh CALSTOOL DRAWING_GENERATOR
# RUZ_EMULATOR, when set, is the command that runs them (Wine for Windows
# programs); the peak is then that of the process that runs calstool, and
# the bound grows by what that process holds when calstool does nothing.
set -euo pipefail
calstool="$(realpath "$1")"
generator="$(realpath "$2")"
read -r -a emulator <<< "${RUZ_EMULATOR:-}"
. "$(dirname "$0")/emulator_base.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# The emulator may run the programs as another user.
[ ${#emulator[@]} -eq 0 ] || chmod a+rwx "$dir"
cd "$dir"

limit_kib=$((32 * 1024 + $(emulator_base_kib)))
failed=0
step() { # what, then the arguments of calstool convert
  local what="$1" peak
  shift
  if ! /usr/bin/time -o peak.txt -f %M "${emulator[@]}" "$calstool" convert "$@" >/dev/null; then
    echo "FAIL: $what: convert $* failed"
    failed=1
    return
  fi
  peak="$(tail -n 1 peak.txt)"
  if [ "$peak" -ge "$limit_kib" ]; then
    echo "FAIL: $what: peak memory ${peak} KiB (limit ${limit_kib} KiB)"
    failed=1
  else
    echo "ok: $what: peak memory ${peak} KiB"
  fi
}

"${emulator[@]}" "$generator" 19866 28087 a0.pbm
"${emulator[@]}" "$calstool" convert --dpi=600 a0.pbm a0.cal
"${emulator[@]}" "$calstool" convert a0.cal ours.pdf
/usr/bin/gdal_translate -q -of PDF a0.cal gdal.pdf
step "calstool's PDF" ours.pdf copied.cal
step "calstool's PDF, turned" --rotate=90 ours.pdf turned.cal
step "GDAL's PDF" gdal.pdf decoded.cal
cmp <(tail -c +2049 a0.cal) <(tail -c +2049 copied.cal) || { echo "FAIL: coded bytes changed"; failed=1; }
"${emulator[@]}" "$calstool" convert decoded.cal decoded.pbm
cmp decoded.pbm a0.pbm || { echo "FAIL: GDAL's PDF gave other pixels"; failed=1; }
exit "$failed"
