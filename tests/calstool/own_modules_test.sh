#!/usr/bin/env bash
# calstool's own modules are loaded when a job first needs them, and only
# then: the loader's own record of what it loads (LD_DEBUG=libs) shows that
# `info` of a CALS file loads neither libtiff, libqpdf nor libcrypto, while a
# TIFF job loads libtiff, a PDF job libqpdf and a check with checksums
# libcrypto, so the record is seen to name them when they are loaded. Then a
# copy of calstool's folder without its PDF module, or with another module
# in its place: a PDF job either way fails in one line, exit status 1, and
# leaves its output as it was (a damaged page is told rather than the
# missing module); a CALS job still runs. The same without the TIFF module,
# for TIFF jobs.
#   own_modules_test.sh CALSTOOL
# RUZ_EMULATOR, when set, is the command that runs calstool (Wine for
# Windows programs); the loader's record is then not there to read.
set -euo pipefail
calstool="$(realpath "$1")"
bin="$(dirname "$calstool")"
samples="$(realpath "$(dirname "$0")/../../samples")"
read -r -a emulator <<< "${RUZ_EMULATOR:-}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
[ ${#emulator[@]} -eq 0 ] || chmod a+rwx "$dir"
cd "$dir"
cp "$samples/drawing-a4-300dpi.cal" a.cal
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if [ ${#emulator[@]} -eq 0 ]; then
  # loaded WORD COMMAND...: whether the loader started a library whose path
  # holds WORD while COMMAND ran.
  loaded() {
    local word="$1"
    shift
    LD_DEBUG=libs "$@" 2>loader.txt >/dev/null
    grep -Eq "^ +[0-9]+:.*calling init: .*$word" loader.txt
  }
  while read -r expected word args; do
    read -r -a words <<< "$args"
    if loaded "$word" "$calstool" "${words[@]}"; then got=yes; else got=no; fi
    [ "$got" = "$expected" ] || fail "calstool $args: $word loaded: $got, expected $expected"
  done <<'EOF'
no libtiff info a.cal
no libLerc info a.cal
no libqpdf info a.cal
no libgnutls info a.cal
no libcrypto info a.cal
no libexpat info a.cal
no liblcms2 info a.cal
no libqpdf check a.cal
no libtiff check a.cal
no libcrypto check a.cal
no libtiff convert a.cal a.png
yes libtiff convert a.cal a.tif
no libqpdf convert a.cal a.tif
yes libcrypto check --json a.cal
no libqpdf check --json a.cal
yes libqpdf convert a.cal a.pdf
no libcrypto convert a.cal a.pdf
no libtiff convert a.cal a.pdf
yes libqpdf convert a.pdf b.cal
EOF
  cmp a.cal b.cal || fail "a.cal through PDF and back differs"
fi

# A folder of its own for calstool and the modules beside it, less the PDF
# module.
case "$calstool" in
*.exe)
  pdf_module=calstool-pdf.dll tiff_module=calstool-tiff.dll digest_module=calstool-digest.dll
  modules=("$bin"/*.dll)
  ;;
*)
  pdf_module=libcalstool-pdf.so tiff_module=libcalstool-tiff.so
  digest_module=libcalstool-digest.so modules=("$bin"/lib*.so)
  ;;
esac
mkdir alone
[ ${#emulator[@]} -eq 0 ] || chmod a+rwx alone
cp "$calstool" "${modules[@]}" alone/
rm alone/"$pdf_module"
[ -f a.pdf ] || "${emulator[@]}" "$calstool" convert a.cal a.pdf
printf 'kept' > kept.pdf
printf 'kept' > kept.cal

# refused WHY EXPECTED_LINE ARGS...: the PDF job fails in one line, that
# line, with exit status 1, and kept.* are as they were.
refused() {
  local why="$1" line="$2"
  shift 2
  local status=0
  "${emulator[@]}" alone/"$(basename "$calstool")" "$@" >out.txt 2>err.txt || status=$?
  [ "$status" -eq 1 ] || fail "$why: exit status $status, expected 1"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "$why: $(wc -l < err.txt) lines on stderr"
  grep -q -- "$line" err.txt || fail "$why: stderr is $(cat err.txt)"
  [ "$(cat kept.pdf)" = kept ] && [ "$(cat kept.cal)" = kept ] || fail "$why: an output changed"
  ls | grep -q '\.part' && fail "$why: a temporary file was left"
  return 0
}
missing="^calstool: PDF module: cannot load $pdf_module from .*alone"
refused "no module, to PDF" "$missing" convert a.cal kept.pdf
# The row check starts before the module is loaded: a damaged page is the
# error told, as it is with the module there.
head -c $((2048 + ($(wc -c < a.cal) - 2048) / 2)) a.cal > cut.cal
refused "no module, a damaged page to PDF" "^calstool: cut.cal: .*at row " \
  convert a.cal cut.cal kept.pdf
refused "no module, from PDF" "$missing" convert a.pdf kept.cal
mkdir out
refused "no module, many to PDF" "$missing" convert --to pdf --out-dir out a.cal
[ -z "$(ls out)" ] || fail "no module, many to PDF: out holds $(ls out)"
"${emulator[@]}" alone/"$(basename "$calstool")" info a.cal >/dev/null ||
  fail "no PDF module: info of a CALS file failed"
"${emulator[@]}" alone/"$(basename "$calstool")" convert a.cal a.tif ||
  fail "no PDF module: CALS to TIFF failed"

# Without the TIFF module, a TIFF job fails in one line, before any file of
# a many-file run; a CALS job runs.
mv alone/"$tiff_module" tiff-module
printf 'kept' > kept.tif
missing_tiff="^calstool: TIFF module: cannot load $tiff_module from .*alone"
for args in "convert a.cal kept.tif" "convert a.tif kept.cal" "convert --to cal --out-dir out a.tif"; do
  read -r -a words <<< "$args"
  status=0
  "${emulator[@]}" alone/"$(basename "$calstool")" "${words[@]}" >out.txt 2>err.txt || status=$?
  [ "$status" -eq 1 ] && [ "$(wc -l < err.txt)" -eq 1 ] && grep -q -- "$missing_tiff" err.txt ||
    fail "no TIFF module, $args: exit $status, stderr $(cat err.txt)"
  [ "$(cat kept.tif)" = kept ] && [ "$(cat kept.cal)" = kept ] && [ -z "$(ls out)" ] ||
    fail "no TIFF module, $args: an output changed"
done
"${emulator[@]}" alone/"$(basename "$calstool")" convert a.cal a.png ||
  fail "no TIFF module: CALS to PNG failed"
mv tiff-module alone/"$tiff_module"

# A module of calstool's own that is not the PDF module, and a file that
# is no module at all.
cp alone/"$digest_module" alone/"$pdf_module"
refused "another module" "^calstool: PDF module: the module has no entry point CalstoolPdfModule" \
  convert a.cal kept.pdf
printf 'not a module\n' > alone/"$pdf_module"
refused "no module but a text" "$missing" convert a.cal kept.pdf

# Without the checksum module, a check that takes checksums fails in one
# line before any file, though its workers start on the files while the
# module loads, and writes no report; one that takes none runs.
rm alone/"$digest_module"
cp a.cal b.cal
for run in "--json a.cal" "-j 2 --report=report a.cal b.cal"; do
  status=0
  # shellcheck disable=SC2086 # the run's words
  "${emulator[@]}" alone/"$(basename "$calstool")" check $run >out.txt 2>err.txt || status=$?
  [ "$status" -eq 1 ] && [ "$(wc -l < err.txt)" -eq 1 ] && [ ! -s out.txt ] &&
    [ ! -e report/index.html ] &&
    grep -q "^calstool: checksum module: cannot load $digest_module" err.txt ||
    fail "no checksum module, check $run: exit $status, stdout $(cat out.txt), stderr $(cat err.txt)"
done
"${emulator[@]}" alone/"$(basename "$calstool")" check a.cal >/dev/null ||
  fail "no checksum module: a check without checksums failed"

[ "$failures" -eq 0 ] || exit 1
echo "own modules: loaded when needed, and a missing one refused in one line"
