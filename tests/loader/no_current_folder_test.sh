#!/usr/bin/env bash
# No program or module of the build loads a library from the folder it is
# started in. The loader reads an empty run path element, or a relative one,
# as the current folder; a library left there (in an archive's incoming
# folder, say) would then run its code inside the program.
#
# Two checks over every ELF file of the build tree:
#  - every RUNPATH and RPATH element is absolute or a $ORIGIN form;
#  - every program is started, and every module loaded, from a folder that
#    holds a decoy of each library they need: a library of the same name,
#    defining the same symbol versions and pulling in the real one, whose
#    constructor writes to a log. The log must stay empty.
# A control first shows that the decoys do run: a copy of calstool given a
# run path with an empty element writes to the log.
#
# usage: no_current_folder_test.sh BUILD_DIR CALSTOOL
set -euo pipefail
build_dir="$(cd "$1" && pwd)"
calstool="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
scratch="$(mktemp -d)"
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
decoys="$scratch/decoys"
log="$scratch/decoy.log"
mkdir -p "$decoys"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

. "$(dirname "$0")/../support/run_path.sh"

# The build's ELF files, without CMake's own probes and the hosts that the
# install test builds while other tests run.
elf_files=()
while IFS= read -r -d '' file; do
  is_elf "$file" && elf_files+=("$file")
done < <(find "$build_dir" \( -path '*/CMakeFiles' -o -path "$build_dir/tests/install/work" \) \
           -prune -o -type f \( -perm -u+x -o -name '*.so*' \) -print0)
[ ${#elf_files[@]} -gt 0 ] || { echo "FAIL: no ELF file under $build_dir" >&2; exit 1; }

for file in "${elf_files[@]}"; do
  fault="$(run_path_fault "$file")"
  [ -z "$fault" ] || fail "${file#$build_dir/}: $fault"
done

# A decoy for each library the files need that the build does not make and
# that is not the C and C++ runtime itself (two of those in one process
# cannot work, decoy or not).
declare -A real_path versions
for file in "${elf_files[@]}"; do
  needed=" $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ') "
  while read -r name arrow path _; do
    [ "$arrow" = "=>" ] && [ -f "$path" ] && [[ "$needed" == *" $name "* ]] || continue
    case "$name" in
      libc.so.*|libm.so.*|libstdc++.so.*|libgcc_s.so.*|ld-linux*|libpthread.so.*|libdl.so.*|librt.so.*) continue ;;
    esac
    case "$path" in "$build_dir"/*) continue ;; esac
    real_path[$name]="$path"
  done < <(ldd "$file" 2>/dev/null || true)
  while read -r soname version; do
    versions[$soname]+=" $version"
  done < <(readelf -V --wide "$file" 2>/dev/null |
             awk '/File:/ {file=$4} /Name:/ && file != "" {print file, $3}')
done
[ ${#real_path[@]} -gt 0 ] || { echo "FAIL: the build needs no outside library" >&2; exit 1; }

cat >"$scratch/decoy.c" <<'C'
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
__attribute__((constructor)) static void decoy_loaded(void) {
  const char *log = getenv("RUZ_DECOY_LOG");
  int fd = log ? open(log, O_WRONLY | O_CREAT | O_APPEND, 0600) : -1;
  if (fd >= 0) {
    write(fd, DECOY_NAME "\n", strlen(DECOY_NAME) + 1);
    close(fd);
  }
}
C
for name in "${!real_path[@]}"; do
  map="$scratch/$name.map"
  : >"$map"
  for version in $(tr ' ' '\n' <<<"${versions[$name]:-}" | sort -u); do
    echo "$version { };" >>"$map"
  done
  version_script=()
  [ -s "$map" ] && version_script=(-Wl,--version-script="$map")
  cc -shared -fPIC -DDECOY_NAME="\"$name\"" -o "$decoys/$name" "$scratch/decoy.c" \
     -Wl,--no-as-needed "${real_path[$name]}" "${version_script[@]}"
  # The real library by its path, which the loader does not take for the
  # decoy standing under its name.
  patchelf --replace-needed "$name" "${real_path[$name]}" "$decoys/$name"
done

# Starts a program, or loads a module, from the decoys' folder.
start_in_decoys() {
  local file="$1"
  (cd "$decoys" && RUZ_DECOY_LOG="$log" timeout -s KILL 20 "$@" </dev/null >/dev/null 2>&1) || true
}
is_program() { readelf -l "$1" 2>/dev/null | grep -q 'Requesting program interpreter'; }

# The control.
cp "$calstool" "$scratch/calstool-with-empty-element"
patchelf --set-rpath "$(dirname "$calstool"):" "$scratch/calstool-with-empty-element"
start_in_decoys "$scratch/calstool-with-empty-element" --version
if [ ! -s "$log" ]; then
  echo "FAIL: the control's decoys did not run: the test cannot see the fault" >&2
  exit 1
fi
rm -f "$log"

started=0
for file in "${elf_files[@]}"; do
  if is_program "$file"; then
    # A test program lists its tests; any other shows its help or refuses
    # the argument: either way the loader has done its work.
    start_in_decoys "$file" --gtest_list_tests
  else
    start_in_decoys python3 -c 'import ctypes, sys; ctypes.CDLL(sys.argv[1])' "$file"
  fi
  started=$((started + 1))
  if [ -s "$log" ]; then
    fail "${file#$build_dir/} ran the code of $(sort -u "$log" | tr '\n' ' ')from the current folder"
    rm -f "$log"
  fi
done
echo "$started programs and modules started among ${#real_path[@]} decoys; $failures failed"
[ "$failures" -eq 0 ]
