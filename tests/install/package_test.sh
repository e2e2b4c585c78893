#!/usr/bin/env bash
# The Debian package as a user meets it, as root on a machine without it:
# installed with apt (which resolves its dependencies); calstool run from
# /usr/bin in a folder outside the checkout, on the bundled sample, its PNG
# compared pixel for pixel with ImageMagick's reading of the same file; the
# public modules in the library folder and the WinINet layer in our private
# folder below it alone; no run path with an empty or relative element;
# the sample read over http, https and ftp from local servers, by the
# installed calstool and by a copy of the package's tree moved elsewhere,
# which must find the layer in its own private folder; calstool's own
# modules in that private folder alone, loaded from there by a PDF job both
# ways (the PDF checked by qpdf, the CALS file back byte for byte) and by a
# check's checksum, and by the moved tree from its own; the manual pages and
# the completion found as man and bash find them; the driver loaded by a
# bare dlopen from the library folder; the tests' C host built against the
# package with pkg-config alone; lintian without errors. With PYTHON_DEB,
# python3-ruzivoz is installed beside it and Debian's python3 runs the
# Python package's tests against it (calstool from /usr/bin as their
# oracle) from outside the checkout. Then the servers are stopped and the
# packages are purged, with any package apt pulled in for them, and no file
# of them may be left. Both run however the test ends.
#   package_test.sh ROOT DEB [PYTHON_DEB]
set -euo pipefail
root="$1"
deb="$(realpath "$2")"
python_deb="${3:+$(realpath "$3")}"
package=ruzivoz
packages=("$package")
[ -n "$python_deb" ] && packages+=(python3-ruzivoz)

if [ "$(id -u)" -ne 0 ]; then
  echo "package test: needs root (it installs and purges $package)" >&2
  exit 1
fi
for name in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "ok installed"; then
    echo "package test: $name is installed already; the test would purge it" >&2
    exit 1
  fi
done

installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
before="$(mktemp)"
installed_packages >"$before"
work="$(mktemp -d)"
files="$work/package-files"
for file in "$deb" $python_deb; do
  dpkg-deb -c "$file" | awk '{ print substr($6, 2) }' | grep -v '/$'
done >"$files"

servers="$work/servers"
servers_script="$root/tests/support/test_servers.py"

cleanup() {
  local status=$?
  [ ! -d "$servers" ] || /usr/bin/python3 "$servers_script" stop "$servers" >/dev/null 2>&1 || true
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${packages[@]}" >/dev/null 2>&1 || true
  local pulled
  pulled="$(installed_packages | comm -13 "$before" -)"
  if [ -n "$pulled" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q $pulled >/dev/null 2>&1 || true
  fi
  local left
  left="$(while read -r file; do if [ -e "$file" ]; then echo "$file"; fi; done <"$files")"
  if [ -n "$left" ]; then
    echo "FAILED: files of $package left after the purge:" >&2
    echo "$left" >&2
    status=1
  fi
  rm -rf "$work" "$before"
  [ "$status" -eq 0 ] && echo "package test: passed"
  exit "$status"
}
trap cleanup EXIT

step() { echo "--- $*"; }
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND" >&2' ERR

step "apt-get install ./$(basename "$deb") ${python_deb:+./$(basename "$python_deb")}"
cp "$deb" $python_deb "$work/"
(cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$(basename "$deb")" \
   ${python_deb:+"./$(basename "$python_deb")"} >/dev/null)

step "calstool from /usr/bin, outside the checkout"
mkdir "$work/run"
cp "$root/samples/drawing-a4-300dpi.cal" "$work/run/sample.cal"
cd "$work/run"
[ "$(command -v calstool)" = /usr/bin/calstool ]
env -u LD_LIBRARY_PATH /usr/bin/calstool --version
env -u LD_LIBRARY_PATH /usr/bin/calstool info sample.cal >info.txt
grep -qE '^  width: +2480 pixels$' info.txt
grep -qE '^  height: +3508 pixels$' info.txt
env -u LD_LIBRARY_PATH /usr/bin/calstool convert sample.cal sample.png
differing="$(/usr/bin/compare -metric AE sample.png cals:sample.cal null: 2>&1 || true)"
if [ "$differing" != "0" ]; then
  echo "FAILED: the installed calstool's PNG differs from ImageMagick's reading: $differing" >&2
  exit 1
fi

libdir="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
step "the public modules in $libdir, the WinINet layer in $libdir/ruzivoz alone"
for module in libruzivoz.so libvezavoru.so libzellocn.so libzidedor.so; do
  grep -qxF "$libdir/$module" "$files"
done
[ "$(grep '/libwininet\.so$' "$files")" = "$libdir/ruzivoz/libwininet.so" ]

step "run paths: none empty, every element absolute or a \$ORIGIN form"
. "$root/tests/support/run_path.sh"
elf_count=0
while read -r file; do
  is_elf "$file" || continue
  fault="$(run_path_fault "$file")"
  if [ -n "$fault" ]; then
    echo "FAILED: $file: $fault" >&2
    exit 1
  fi
  elf_count=$((elf_count + 1))
done <"$files"
[ "$elf_count" -ge 6 ] # calstool and the five modules at least

step "URLs through the WinINet layer: http, https and ftp"
/usr/bin/python3 "$servers_script" start "$servers"
cp sample.cal "$servers/root/"
base_url() { awk -v name="$1" '$1 == name { print $2 }' "$servers/servers.txt"; }
# The https server's certificate is signed by the servers' own authority.
export RUZIVOZ_WININET_CA_FILE="$servers/ca.pem"
for scheme in http https ftp; do
  env -u LD_LIBRARY_PATH /usr/bin/calstool convert "$(base_url "$scheme")sample.cal" "$scheme.png"
  cmp sample.png "$scheme.png"
done
# calstool words a failed fetch from the record of the layer the driver
# loaded, which it must find too.
words="$(env -u LD_LIBRARY_PATH /usr/bin/calstool info "$(base_url http)missing.cal" 2>&1 || true)"
[[ "$words" == *"its server has no such file (HTTP 404)"* ]]

step "the package's tree moved elsewhere, its private modules found relative to it"
moved="$work/moved"
dpkg-deb -x "$deb" "$moved"
env -u LD_LIBRARY_PATH "$moved/usr/bin/calstool" info "$(base_url http)sample.cal" >/dev/null
# calstool's own modules come from the moved tree's private folder too.
env -u LD_LIBRARY_PATH "$moved/usr/bin/calstool" convert sample.cal moved.pdf
env -u LD_LIBRARY_PATH "$moved/usr/bin/calstool" convert moved.pdf moved.cal
cmp sample.cal moved.cal
# The control: the installed layer lies where the loader never looks by
# itself, so without its own private folder the moved tree reaches none.
rm -r "${moved:?}$libdir/ruzivoz"
words="$(env -u LD_LIBRARY_PATH "$moved/usr/bin/calstool" info "$(base_url http)sample.cal" 2>&1 || true)"
[[ "$words" == *"cannot open it (it is not there, or its server cannot be reached)"* ]]

step "calstool's own modules, from the private library folder"
for module in libcalstool-pdf.so libcalstool-tiff.so libcalstool-digest.so; do
  grep -qxF "$libdir/ruzivoz/$module" "$files"
  [ "$(grep -c "/$module\$" "$files")" -eq 1 ]
done
env -u LD_LIBRARY_PATH /usr/bin/calstool convert sample.cal sample.pdf
/usr/bin/qpdf --check sample.pdf >/dev/null
env -u LD_LIBRARY_PATH /usr/bin/calstool convert sample.pdf back.cal
cmp sample.cal back.cal
env -u LD_LIBRARY_PATH /usr/bin/calstool convert sample.cal sample.tif
env -u LD_LIBRARY_PATH /usr/bin/calstool convert sample.tif back-tif.cal
cmp sample.cal back-tif.cal
env -u LD_LIBRARY_PATH /usr/bin/calstool check --json sample.cal >check.json
grep -qF "\"sha256\": \"$(sha256sum sample.cal | cut -c1-64)\"" check.json

step "manual pages and completion"
grep -qxF /usr/share/man/man1/calstool.1.gz "$files"
grep -qxF /usr/share/man/man3/ruzivoz.3.gz "$files"
# Slim images (Debian's Docker ones) tell dpkg to drop every manual page.
if grep -qs '^path-exclude=/usr/share/man/' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/*; then
  echo "man -w: skipped (this machine's dpkg configuration installs no manual pages)"
else
  [ "$(man -w calstool)" = /usr/share/man/man1/calstool.1.gz ]
  [ "$(man -w 3 ruzivoz)" = /usr/share/man/man3/ruzivoz.3.gz ]
  man calstool 2>/dev/null | grep -q "EXIT STATUS"
fi
# A user's shell as Debian sets it up: /etc/skel/.bashrc loads
# bash-completion, which loads a command's completion when first asked.
mkdir "$work/home"
cp /etc/skel/.bashrc "$work/home/"
HOME="$work/home" bash -ic '__load_completion calstool; complete -p calstool' 2>/dev/null |
  grep -q -- '-F _calstool calstool'

step "the driver through a bare dlopen, the C host through pkg-config"
python3 -c 'import ctypes; ctypes.CDLL("libruzivoz.so").ZelIFSetupEx'
cc -o c_host "$root/tests/abi/c_host.c" $(pkg-config --cflags --libs ruzivoz)
[ -z "$(ldd c_host | grep -F "$root")" ]
./c_host

if [ -n "$python_deb" ]; then
  step "python3-ruzivoz: the package's tests from outside the checkout"
  mkdir "$work/python"
  cd "$work/python"
  [ "$(env -u PYTHONPATH /usr/bin/python3 -c 'import ruzivoz; print(ruzivoz.__file__)')" = \
    /usr/lib/python3/dist-packages/ruzivoz/__init__.py ]
  env -u PYTHONPATH CALSTOOL_BIN=/usr/bin RUZIVOZ_SAMPLES="$root/samples" /usr/bin/python3 -m pytest \
    -q -p no:cacheprovider --rootdir="$root/python/tests" \
    --ignore="$root/python/tests/test_scaling.py" "$root/python/tests"
  cd "$work/run"
fi

step "lintian"
lintian --fail-on error "$deb" $python_deb
