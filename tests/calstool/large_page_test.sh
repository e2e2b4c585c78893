#!/usr/bin/env bash
# A 600 dpi A0 page (19866 x 28087 pixels) converts from CALS to PNG and
# PBM, and back, each in less than 64 MiB of peak memory, pixels intact.
#   large_page_test.sh CALSTOOL DRAWING_GENERATOR
set -euo pipefail
calstool="$(realpath "$1")"
generator="$(realpath "$2")"
limit_kib=$((64 * 1024))
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"

"$generator" 19866 28087 page.pbm
failed=0
step() {
  local peak
  peak="$(/usr/bin/time -f %M "$calstool" convert "$@" 2>&1 >/dev/null | tail -n 1)"
  if [ "$peak" -ge "$limit_kib" ]; then
    echo "FAIL: convert $*: peak memory ${peak} KiB (limit ${limit_kib} KiB)"
    failed=1
  else
    echo "ok: convert $*: peak memory ${peak} KiB"
  fi
}
step page.pbm page.cal
step page.cal out.png
step page.cal out.pbm
step out.png back.cal
step out.pbm again.cal
cmp out.pbm page.pbm
cmp back.cal page.cal
cmp again.cal page.cal
echo "pixels intact through CALS, PNG and PBM"
exit "$failed"
