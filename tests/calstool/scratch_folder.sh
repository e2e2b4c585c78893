# Sourced by the tests that turn large pages: where calstool's scratch files
# go, so that a test can check that none is left.
#   scratch_folder_setup DIR: natively, DIR becomes the temporary folder
#     (TMPDIR). Under Wine, which passes no TMP or TEMP to its programs, the
#     scratch files go to the temporary folder of the Wine prefix named in
#     RUZ_EMULATOR, which other tests share.
#   scratch_leftovers: prints each scratch file still there; under Wine,
#     each that no process holds open (the others are other tests' own).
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

scratch_leftovers() {
  if [ -z "${RUZ_EMULATOR:-}" ]; then
    find "$scratch_dir" -mindepth 1 -print
  elif [ -n "$scratch_prefix" ]; then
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
  fi
}
