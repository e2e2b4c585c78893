#!/usr/bin/env bash
# Thumbnails of a 600 dpi A0 page (19866 x 28087 pixels), upright and
# stored turned, each made in less than 16 MiB of peak memory: the page is
# scaled as it is decoded and only the thumbnail is held.
#   thumbnail_memory_test.sh CALSTOOL DRAWING_GENERATOR
# RUZ_EMULATOR, when set, is the command that runs them (Wine for Windows
# programs); the peak is then that of the process that runs calstool.
set -euo pipefail
calstool="$(realpath "$1")"
generator="$(realpath "$2")"
read -r -a emulator <<< "${RUZ_EMULATOR:-}"
limit_kib=$((16 * 1024))
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# The emulator may run the programs as another user.
[ ${#emulator[@]} -eq 0 ] || chmod a+rwx "$dir"
cd "$dir"

"${emulator[@]}" "$generator" 19866 28087 page.pbm
"${emulator[@]}" "$calstool" convert page.pbm page.cal
"${emulator[@]}" "$calstool" convert --rotate=90 page.pbm turned.cal
rm page.pbm
failed=0
for input in page.cal turned.cal; do
  for box in 240x240 1000x1000; do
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
done
exit "$failed"
