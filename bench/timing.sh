# Sourced by the benchmark scripts.

# time_run KEY COMMAND...: runs the command, its output dropped, and adds
# its wall time in nanoseconds to total[KEY].
declare -A total
time_run() {
  local start end
  start="$(date +%s%N)"
  "${@:2}" >/dev/null 2>&1
  end="$(date +%s%N)"
  total[$1]=$(( ${total[$1]:-0} + end - start ))
}

# need_peers PACKAGES PROGRAM...: fails, naming the Debian packages to
# install, unless every program is there.
need_peers() {
  local packages="$1" program
  shift
  for program in "$@"; do
    if [ ! -x "$program" ]; then
      echo "needs $program: apt-get install $packages" >&2
      exit 1
    fi
  done
}

# need_built BUILD_DIR PROGRAM...: fails, asking for a build, unless every
# program is in BUILD_DIR/bin.
need_built() {
  local build="$1" program
  shift
  for program in "$@"; do
    if [ ! -x "$build/bin/$program" ]; then
      echo "no $program in $build/bin (build it first)" >&2
      exit 1
    fi
  done
}
