#!/usr/bin/env bash
# A decompression bomb: a CALS file of about 127 KB that claims 999999 x
# 999999 white pixels is refused at once by the pixel limit, with one line
# that names --max-pixels, and harms no file. With the limit raised, a page
# of 999999 x 4000 turned by 90, 180 and 270 degrees converts in time that
# follows its pixels (the turn reads the page once) and in flat memory. No
# run leaves an output or a temporary file behind, in the output's folder
# or in the temporary folder, not even one that is killed mid-turn.
#   bomb_test.sh CALSTOOL [PEAK_LIMIT_KIB]
# Without PEAK_LIMIT_KIB (sanitizer builds, whose memory is not the
# program's), peak memory is not checked, and the tall page is 999999 x 800
# so that the slow builds finish soon. RUZ_EMULATOR, when set, is the
# command that runs calstool (Wine for Windows programs).
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
calstool="$(realpath "$1")"
limit_kib="${2:-}"
tall=4000
[ -n "$limit_kib" ] || tall=800
read -r -a emulator <<< "${RUZ_EMULATOR:-}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# The emulator may run the programs as another user.
[ ${#emulator[@]} -eq 0 ] || chmod a+rwx "$dir"
mkdir "$dir/work" "$dir/tmp"
[ ${#emulator[@]} -eq 0 ] || chmod a+rwx "$dir/work" "$dir/tmp"
cd "$dir/work"
# Under the emulator GNU time measures its process, which holds the
# emulator too: the bound grows by that process's peak when calstool only
# starts and ends, as memory_bound.sh's bounds do.
if [ -n "$limit_kib" ] && [ ${#emulator[@]} -gt 0 ]; then
  /usr/bin/time -o peak.txt -f %M "${emulator[@]}" "$calstool" --version >/dev/null
  limit_kib=$((limit_kib + $(tail -n 1 peak.txt)))
  rm -f peak.txt
fi
. "$here/scratch_folder.sh"
scratch_folder_setup "$dir/tmp"

# cals_page WIDTH HEIGHT ROTATION OUT: a white page, each row coded as one
# vertical-mode bit (the row above, unchanged), then the end of the page.
cals_page() {
  local width=$1 height=$2 rotation=$3 out=$4 record
  {
    for record in "srcdocid: NONE" "dstdocid: NONE" "txtfilid: NONE" "figid: NONE" \
                  "srcgph: NONE" "doccls: NONE" "rtype: 1" \
                  "$(printf 'rorient: %03d,270' "$rotation")" \
                  "$(printf 'rpelcnt: %06d,%06d' "$width" "$height")" "rdensty: 0300" \
                  "notes: NONE" "" "" "" "" ""; do
      printf '%-128s' "$record"
    done
    head -c $((height / 8)) /dev/zero | tr '\0' '\377'
    # The height's last bits, then two end-of-line codes, then padding.
    case $((height % 8)) in
      0) printf '\000\020\001' ;;
      7) printf '\376\000\040\002' ;;
      *) echo "cals_page: height % 8 must be 0 or 7" >&2; exit 2 ;;
    esac
  } > "$out"
}

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# The files in the work folder besides the inputs, and the scratch files:
# none may be left.
leftovers() {
  find . -mindepth 1 -not -name '*.cal' -not -name precious.png -not -name peak.txt \
       -not -name err.txt -print
  scratch_leftovers
}

# run LABEL SECONDS STATUS ARGUMENTS...: runs calstool, checks its exit
# status, its time and peak memory, and that nothing is left behind.
run() {
  local label=$1 seconds=$2 want=$3 status=0 start end peak
  shift 3
  start=$(date +%s)
  /usr/bin/time -o peak.txt -f %M "${emulator[@]}" "$calstool" "$@" >/dev/null 2>err.txt ||
    status=$?
  end=$(date +%s)
  peak="$(tail -n 1 peak.txt)"
  [ "$status" -eq "$want" ] || fail "$label: exit status $status, not $want ($(cat err.txt))"
  [ $((end - start)) -le "$seconds" ] || fail "$label: took $((end - start)) s (limit $seconds s)"
  if [ -n "$limit_kib" ] && [ "$peak" -ge "$limit_kib" ]; then
    fail "$label: peak memory ${peak} KiB (limit ${limit_kib} KiB)"
  fi
  echo "$label: exit $status in $((end - start)) s, peak ${peak} KiB"
}

cals_page 999999 999999 0 bomb.cal
[ "$(wc -c < bomb.cal)" -lt 130000 ] || fail "the bomb is not small"

# Refused at once, for every output; an existing output stays as it was.
printf precious > precious.png
for out in out.png out.pbm precious.png; do
  run "bomb to $out" 10 1 convert bomb.cal "$out"
  expected="calstool: bomb.cal: the page is 999999 x 999999 = 999998000001 pixels, over the limit of 2000000000 (give --max-pixels=N to allow more)"
  [ "$(tr -d '\r' < err.txt)" = "$expected" ] || fail "bomb to $out said: $(cat err.txt)"
  [ -z "$(leftovers)" ] || fail "bomb to $out left: $(leftovers)"
done
[ "$(cat precious.png)" = precious ] || fail "the existing output was harmed"

# A tall page turned: one decode and one turn each, into a PNG (the
# white page compresses to little) whose header says the turned size.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }
for rotation in 90 180 270; do
  cals_page 999999 "$tall" "$rotation" "tall-$rotation.cal"
  run "999999 x $tall turned by $rotation" 120 0 convert --max-pixels=4000000000 \
      "tall-$rotation.cal" out.png
  case $rotation in
    180) want="999999x$tall" ;;
    *) want="${tall}x999999" ;;
  esac
  [ "$(png_size out.png)" = "$want" ] || fail "turned by $rotation: a $(png_size out.png) PNG"
  rm -f out.png
  [ -z "$(leftovers)" ] || fail "turned by $rotation left: $(leftovers)"
done

# Killed while the page is being turned: the scratch file goes with it.
# Its name went when it was made: the process holds it open as deleted.
if [ ${#emulator[@]} -eq 0 ] && [ -d /proc/self/fd ]; then
  "$calstool" convert --max-pixels=4000000000 tall-90.cal out.pbm 2>/dev/null &
  pid=$!
  seen=0
  for _ in $(seq 100); do
    sleep 0.05
    if ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "$dir/tmp/calstool-.*(deleted)"; then
      seen=1
      break
    fi
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$seen" -eq 1 ] || fail "the turn's scratch file was never seen open in $dir/tmp"
  [ -z "$(scratch_leftovers)" ] || fail "a killed turn left: $(scratch_leftovers)"
  rm -f out.pbm ./*.part
else
  echo "skipped: a killed turn is checked where /proc shows a process's open files (Linux)"
fi

if [ "$failed" -eq 0 ]; then echo "the bomb is refused and tall pages turn in bounded time and memory"; fi
exit "$failed"
