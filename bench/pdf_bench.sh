#!/usr/bin/env bash
# CALS to PDF: times calstool on a 300 dpi A1 drawing (7016 x 9933), dense
# (as the archive benchmark's), hatched all over, and plain, with the row
# check, without it
# (--no-verify), and decoding the same page to PBM, against GDAL's
# gdal_translate -of PDF (an independent converter from Debian's packages,
# which decodes the page and codes it again), runs interleaved; prints the
# ratios against their goals. Then the peak memory of a 600 dpi A0 drawing
# and of the dense and hatched A1 to PDF, of a page of more than ten MB of
# coded data against an A4, and of a PDF of 100 hatched A4 pages against
# one of 10.
#   bench/pdf_bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build/native}")"
rounds="${2:-5}"
calstool="$build/bin/calstool"
. "$root/bench/timing.sh"
need_built "$build" calstool drawing_generator
need_peers "gdal-bin time" /usr/bin/gdal_translate /usr/bin/time
if ! /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
  echo "needs numpy: apt-get install python3-numpy" >&2
  exit 1
fi
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# A drawing of the generator as CALS at 300 dpi. dense: the generator's
# densest archive drawing (bands of notes, a hatched area, scan speckle);
# hatched: worst case, cross-hatched all over by lines 8 pixels apart one
# way and 12 the other.
drawing_cals() { # WIDTH HEIGHT OUT.cal [dense|hatched]
  case "${4:-}" in
    dense) "$build/bin/drawing_generator" "$1" "$2" drawing.pbm 1 10 ;;
    *) "$build/bin/drawing_generator" "$1" "$2" drawing.pbm ;;
  esac
  if [ "${4:-}" = hatched ]; then
    /usr/bin/python3 - drawing.pbm <<'HATCH'
import sys
import numpy as np
data = open(sys.argv[1], 'rb').read()
magic, size, pixels = data.split(b'\n', 2)
width, height = map(int, size.split())
rows = np.frombuffer(pixels, dtype=np.uint8).reshape(height, -1)
ink = np.unpackbits(rows, axis=1)[:, :width]
y, x = np.ogrid[0:height, 0:width]
ink |= ((x + y) % 8 == 0) | ((x - y) % 12 == 0)
open(sys.argv[1], 'wb').write(magic + b'\n' + size + b'\n' + np.packbits(ink, axis=1).tobytes())
HATCH
  fi
  "$calstool" convert --dpi=300 drawing.pbm "$3"
  rm drawing.pbm
}

drawing_cals 7016 9933 a1-dense.cal dense
drawing_cals 7016 9933 a1-hatched.cal hatched
drawing_cals 7016 9933 a1-drawing.cal
for _ in $(seq "$rounds"); do
  for page in a1-dense a1-hatched a1-drawing; do
    time_run "$page checked" "$calstool" convert $page.cal checked.pdf
    time_run "$page unchecked" "$calstool" convert --no-verify $page.cal unchecked.pdf
    time_run "$page pbm" "$calstool" convert $page.cal decoded.pbm
    time_run "$page gdal" /usr/bin/gdal_translate -q -of PDF $page.cal gdal.pdf
  done
done
echo "$rounds interleaved rounds each; a run's time in ms"
for page in a1-dense a1-hatched a1-drawing; do
  echo "300 dpi A1 $page ($(stat -c %s $page.cal) bytes of CALS)"
  awk -v checked="${total[$page checked]}" -v unchecked="${total[$page unchecked]}" \
      -v pbm="${total[$page pbm]}" -v gdal="${total[$page gdal]}" -v rounds="$rounds" 'BEGIN {
    ms = rounds * 1e6
    printf "  calstool to PDF %.1f, with --no-verify %.1f, to PBM %.1f; GDAL to PDF %.1f\n", \
           checked / ms, unchecked / ms, pbm / ms, gdal / ms
    printf "  to PDF against to PBM: %.2fx (goal at most 1.5x)\n", checked / pbm
    printf "  GDAL against calstool to PDF: %.1fx the time (goal at least 10x)\n", gdal / checked
    printf "  GDAL against --no-verify: %.1fx the time (goal at least 40x)\n", gdal / unchecked }'
done

peak() { # LABEL ARGUMENTS...: calstool convert's peak memory
  /usr/bin/time -o peak.txt -f %M "$calstool" convert "${@:2}" >/dev/null
  echo "$1: peak $(tail -n 1 peak.txt) KiB"
}
"$build/bin/drawing_generator" 19866 28087 a0.pbm
"$calstool" convert --dpi=600 a0.pbm a0.cal
rm a0.pbm
peak "600 dpi A0 drawing ($(stat -c %s a0.cal) bytes) to PDF (goal under 32 MiB)" a0.cal a0.pdf
peak "dense 300 dpi A1 ($(stat -c %s a1-dense.cal) bytes) to PDF" a1-dense.cal a1.pdf
peak "hatched 300 dpi A1 ($(stat -c %s a1-hatched.cal) bytes) to PDF" a1-hatched.cal a1.pdf
# A page of more than ten MB of coded data (noise) against an A4 drawing,
# to PDF and to PDF/A, alone and three to a set: the coded bytes are streamed into
# the output, so the goal is a peak within 2 MiB of the A4's.
drawing_cals 2480 3508 a4-drawing.cal
{ printf 'P4\n7200 8000\n'; head -c $((7200 / 8 * 8000)) /dev/urandom; } > noise.pbm
"$calstool" convert noise.pbm noise.cal
rm noise.pbm
for options in "" "--pdfa"; do
  /usr/bin/time -o peak.txt -f %M "$calstool" convert $options a4-drawing.cal a4.pdf >/dev/null
  a4_peak="$(tail -n 1 peak.txt)"
  for set in "noise.cal" "noise.cal noise.cal noise.cal"; do
    /usr/bin/time -o peak.txt -f %M "$calstool" convert $options $set noise.pdf >/dev/null
    awk -v a4="$a4_peak" -v big="$(tail -n 1 peak.txt)" -v what="${options:-plain} $set" \
        -v bytes="$(stat -c %s noise.cal)" 'BEGIN {
      printf "%s (%d bytes each) to PDF: peak %d KiB, an A4 drawing %d KiB: %+d KiB (goal at most +2048)\n", \
             what, bytes, big, a4, big - a4 }'
  done
done

drawing_cals 2480 3508 a4.cal hatched
ten=() hundred=()
for _ in $(seq 10); do ten+=(a4.cal); done
for _ in $(seq 100); do hundred+=(a4.cal); done
echo "hatched A4 page: $(stat -c %s a4.cal) bytes"
peak "10 hatched A4 pages to PDF" "${ten[@]}" ten.pdf
peak "100 hatched A4 pages to PDF (goal: no more than 10)" "${hundred[@]}" hundred.pdf

# Archival PDF: --pdfa against a plain PDF of the same 100 hatched pages,
# and against the two steps a user has without it (calstool to TIFF,
# img2pdf, then Ghostscript's PDF/A conversion, given no definition file
# or profile of its own): time, size and PDFBox Preflight's verdict.
need_peers "python3-img2pdf ghostscript default-jre-headless libpdfbox2-java libactivation-java libjaxb-api-java" \
  /usr/bin/gs /usr/bin/java
if [ ! -f /usr/share/java/preflight.jar ]; then
  echo "needs PDFBox Preflight: apt-get install libpdfbox2-java" >&2
  exit 1
fi
preflight_classes=/usr/share/java/preflight.jar:/usr/share/java/pdfbox2.jar:/usr/share/java/fontbox2.jar
preflight_classes+=:/usr/share/java/xmpbox.jar:/usr/share/java/commons-logging.jar
preflight_classes+=:/usr/share/java/javax.activation.jar:/usr/share/java/jaxb-api.jar
two_step() { # CALS
  "$calstool" convert "$1" step.tif
  /usr/bin/python3 -m img2pdf step.tif -o step.pdf
  /usr/bin/gs -q -dBATCH -dNOPAUSE -dPDFA=1 -dPDFACompatibilityPolicy=1 \
    -sColorConversionStrategy=Gray -sProcessColorModel=DeviceGray -sDEVICE=pdfwrite \
    -o two-step.pdf step.pdf
}
for _ in $(seq "$rounds"); do
  time_run "plain" "$calstool" convert "${hundred[@]}" plain.pdf
  time_run "pdfa" "$calstool" convert --pdfa "${hundred[@]}" archival.pdf
  time_run "two-step" two_step a4.cal
  time_run "calstool one" "$calstool" convert --pdfa a4.cal one.pdf
done
verdict() {
  /usr/bin/java -cp "$preflight_classes" org.apache.pdfbox.preflight.Validator_A1b "$1" |
    head -n 1 | sed 's/.* is \(a valid\|not a valid\) .*/\1/'
}
awk -v plain="${total[plain]}" -v pdfa="${total[pdfa]}" -v rounds="$rounds" 'BEGIN {
  printf "100 hatched A4 pages: plain PDF %.1f ms, --pdfa %.1f ms: %.3fx (goal at most 1.05x)\n", \
         plain / rounds / 1e6, pdfa / rounds / 1e6, pdfa / plain }'
peak "100 hatched A4 pages to PDF/A (goal: no more than 10)" --pdfa "${hundred[@]}" hundred.pdf
awk -v two="${total[two-step]}" -v one="${total[calstool one]}" -v rounds="$rounds" 'BEGIN {
  printf "one hatched A4 page to PDF/A: calstool %.1f ms, TIFF + img2pdf + Ghostscript %.1f ms\n", \
         one / rounds / 1e6, two / rounds / 1e6 }'
echo "  sizes: calstool $(stat -c %s one.pdf) bytes, two steps $(stat -c %s two-step.pdf) bytes"
echo "  Preflight: calstool's is $(verdict one.pdf) PDF/A-1b file, the two steps' is $(verdict two-step.pdf) one"
