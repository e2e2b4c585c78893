#!/usr/bin/env bash
# A 600 dpi A0 page (19866 x 28087 pixels) converts from CALS to PNG and
# PBM, and back, each in less than 64 MiB of peak memory, pixels intact;
# so does the page stored turned and turned back, whose turns go through a
# scratch file in the temporary folder that no run leaves behind.
#   large_page_test.sh CALSTOOL DRAWING_GENERATOR
# Under RUZ_EMULATOR the bounds grow by the emulator's own (memory_bound.sh).
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
calstool="$(realpath "$1")"
generator="$(realpath "$2")"
. "$here/memory_bound.sh"
mkdir tmp
[ ${#emulator[@]} -eq 0 ] || chmod a+rwx tmp
. "$here/scratch_folder.sh"
scratch_folder_setup "$dir/tmp"

"${emulator[@]}" "$generator" 19866 28087 page.pbm
step() { bounded_convert $((64 * 1024)) "convert $*" "$@"; }
step page.pbm page.cal
step page.cal out.png
step page.cal out.pbm
step out.png back.cal
step out.pbm again.cal
step page.pbm turned.cal --rotate=90
step turned.cal upright.pbm
cmp out.pbm page.pbm
cmp back.cal page.cal
cmp again.cal page.cal
cmp upright.pbm page.pbm
if [ -n "$(scratch_leftovers)" ]; then
  echo "FAIL: the turns left $(scratch_leftovers)"
  failed=1
fi
echo "pixels intact through CALS, PNG and PBM, turned and back"
exit "$failed"
