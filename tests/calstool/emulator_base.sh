# Sourced by the memory tests. Under an emulator (Wine) the peak that GNU
# time measures is that of the emulator's process, which holds the
# emulator itself as well: emulator_base_kib prints the peak of calstool
# starting and ending there (its --version), to add to a bound; 0 when
# there is no emulator. Needs the array emulator and $calstool.
emulator_base_kib() {
  if [ ${#emulator[@]} -eq 0 ]; then
    echo 0
    return
  fi
  /usr/bin/time -o base-peak.txt -f %M "${emulator[@]}" "$calstool" --version >/dev/null
  tail -n 1 base-peak.txt
}
