#!/usr/bin/env bash
# Thumbnails of a 600 dpi A0 page (19866 x 28087 pixels), upright and
# stored turned, each made in less than 16 MiB of peak memory: the page is
# scaled as it is decoded, an upright page's thumbnail goes out row by row
# (even one as large as the page), and a turned page's is held only at the
# thumbnail's size.
#   thumbnail_memory_test.sh CALSTOOL DRAWING_GENERATOR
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
limit_kib=$((16 * 1024 + $(emulator_base_kib)))

"${emulator[@]}" "$generator" 19866 28087 page.pbm
"${emulator[@]}" "$calstool" convert page.pbm page.cal
"${emulator[@]}" "$calstool" convert --rotate=90 page.pbm turned.cal
rm page.pbm
failed=0
for run in page.cal:240x240 page.cal:100000x100000 turned.cal:240x240 turned.cal:1000x1000; do
  input="${run%%:*}"
  box="${run#*:}"
  if ! /usr/bin/time -o peak.txt -f %M "${emulator[@]}" "$calstool" convert --fit="$box" \
      "$input" thumb.png >/dev/null; then
    echo "FAIL: convert --fit=$box $input failed"
    failed=1
    continue
  fi
  peak="$(tail -n 1 peak.txt)"
  if [ "$peak" -ge "$limit_kib" ]; then
    echo "FAIL: convert --fit=$box $input: peak memory ${peak} KiB (limit ${limit_kib} KiB)"
    failed=1
  else
    echo "ok: convert --fit=$box $input: peak memory ${peak} KiB"
  fi
done
exit "$failed"
