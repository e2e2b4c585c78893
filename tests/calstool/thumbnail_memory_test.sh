#!/usr/bin/env bash
# Thumbnails of a 600 dpi A0 page (19866 x 28087 pixels), upright and
# stored turned, each made in less than 16 MiB of peak memory: the page is
# scaled as it is decoded, an upright page's thumbnail goes out row by row
# (even one as large as the page), and a turned page's is held only at the
# thumbnail's size.
#   thumbnail_memory_test.sh CALSTOOL DRAWING_GENERATOR
# Under RUZ_EMULATOR the bounds grow by the emulator's own (memory_bound.sh).
set -euo pipefail
calstool="$(realpath "$1")"
generator="$(realpath "$2")"
. "$(dirname "$0")/memory_bound.sh"

"${emulator[@]}" "$generator" 19866 28087 page.pbm
"${emulator[@]}" "$calstool" convert page.pbm page.cal
"${emulator[@]}" "$calstool" convert --rotate=90 page.pbm turned.cal
rm page.pbm
for run in page.cal:240x240 page.cal:100000x100000 turned.cal:240x240 turned.cal:1000x1000; do
  input="${run%%:*}"
  box="${run#*:}"
  bounded_convert $((16 * 1024)) "convert --fit=$box $input" --fit="$box" "$input" thumb.png
done
exit "$failed"
