# Sourced by the tests that turn large pages: where calstool's scratch files
# go, so that a test can check that none is left.
#   scratch_folder_setup DIR: natively, DIR becomes the temporary folder
#     (TMPDIR). Under Wine, which passes no TMP or TEMP to its programs, the
#     scratch files go to the temporary folder of the Wine prefix named in
#     RUZ_EMULATOR; tests that share it take ctest's RESOURCE_LOCK.
#   scratch_leftovers: prints each scratch file still there.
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
    find "$scratch_prefix" -name 'calstool-*.tmp' -print 2>/dev/null || true
  fi
}
