# Sourced by the tests that turn large pages: where calstool's scratch files
# go, so that a test can check that none is left.
#   scratch_folder_setup DIR: natively, DIR becomes the temporary folder
#     (TMPDIR). Under Wine, which passes no TMP or TEMP to its programs, the
#     scratch files go to the temporary folder of the Wine prefix named in
#     RUZ_EMULATOR, which other tests share.
#   scratch_leftovers: prints each scratch file still there; under Wine,
#     each that no process holds open (the others are other tests' own)
#     and that stays so.
scratch_folder_setup() {
  scratch_dir="$1"
  scratch_prefix=""
  if [ -z "${RUZ_EMULATOR:-}" ]; then
    export TMPDIR="$scratch_dir"
    return
  fi
  local word
  for word in $RUZ_EMULATOR; do
    case $word in WINEPREFIX=*) scratch_prefix="${word#WINEPREFIX=}/drive_c" ;; esac
  done
  if [ -z "$scratch_prefix" ]; then
    echo "note: no WINEPREFIX in RUZ_EMULATOR; scratch files are not looked for"
  fi
}

# Under Wine: the scratch files in the prefix that no process holds open.
unheld_scratch_files() {
  local file descriptor held
  find "$scratch_prefix" -name 'calstool-*.tmp' -print 2>/dev/null | while read -r file; do
    held=0
    for descriptor in /proc/[0-9]*/fd/*; do
      if [ "$(readlink "$descriptor" 2>/dev/null)" = "$file" ]; then
        held=1
        break
      fi
    done
    [ "$held" -eq 1 ] || echo "$file"
  done
}

scratch_leftovers() {
  if [ -z "${RUZ_EMULATOR:-}" ]; then
    find "$scratch_dir" -mindepth 1 -print
  elif [ -n "$scratch_prefix" ]; then
    # Wine removes a file some moments after its last handle closes: one
    # that another test is closing just then is gone when looked at again.
    local first
    first="$(unheld_scratch_files)"
    [ -n "$first" ] || return 0
    sleep 2
    unheld_scratch_files | grep -Fx -e "$first" || true
  fi
}
