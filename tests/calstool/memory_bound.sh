# Sourced by the shell tests that bound calstool's peak memory, once
# $calstool is set: runs them in a temporary folder that goes with the
# script, under RUZ_EMULATOR when it is set (the command that runs Windows
# programs: Wine, which may run them as another user), and gives
# bounded_convert. GNU time then measures the emulator's process, which
# holds the emulator too: every bound grows by that process's peak when
# calstool only starts and ends (its --version).
read -r -a emulator <<< "${RUZ_EMULATOR:-}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
[ ${#emulator[@]} -eq 0 ] || chmod a+rwx "$dir"
cd "$dir"
failed=0
emulator_kib=0
if [ ${#emulator[@]} -gt 0 ]; then
  /usr/bin/time -o peak.txt -f %M "${emulator[@]}" "$calstool" --version >/dev/null
  emulator_kib="$(tail -n 1 peak.txt)"
fi

# bounded_convert LIMIT_KIB WHAT ARGUMENT...: runs calstool convert with
# the arguments and says "ok: WHAT" with its peak in KiB (then in peak_kib),
# or "FAIL: ..." and sets failed when it fails or reaches the limit.
bounded_convert() {
  local limit=$(($1 + emulator_kib)) what="$2"
  shift 2
  peak_kib=0
  if ! /usr/bin/time -o peak.txt -f %M "${emulator[@]}" "$calstool" convert "$@" >/dev/null; then
    echo "FAIL: $what: convert $* failed"
    failed=1
    return
  fi
  peak_kib="$(tail -n 1 peak.txt)"
  if [ "$peak_kib" -ge "$limit" ]; then
    echo "FAIL: $what: peak memory ${peak_kib} KiB (limit ${limit} KiB)"
    failed=1
  else
    echo "ok: $what: peak memory ${peak_kib} KiB"
  fi
}
