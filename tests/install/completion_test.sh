#!/usr/bin/env bash
# calstool's bash completion: the candidates it offers for a table of
# command lines, in a folder holding files of every kind; and, against the
# program's own help texts, that it offers every option each command has.
#   completion_test.sh CALSTOOL COMPLETION_FILE
set -uo pipefail
calstool="$(realpath "$1")"
. "$2"

dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
touch a.cal B.CALS c.ct1 d.tif e.TIFF f.png g.pbm h.txt noending
mkdir sub

failures=0
# expect "LINE" "CANDIDATES": the words of LINE as bash splits them (the
# last one is the word being completed) and the sorted candidates.
expect() {
  local line="$1" wanted="$2"
  read -r -a COMP_WORDS <<<"$line"
  [[ "$line" == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _calstool
  local got
  got="$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')"
  if [[ "$got" != "$wanted" ]]; then
    echo "FAILED: '$line': got '$got', wanted '$wanted'"
    failures=$((failures + 1))
  fi
}

expect "calstool " "check convert help info merge"
expect "calstool c" "check convert"
expect "calstool --" "--help --version"
expect "calstool help " "check convert findings info merge"
expect "calstool info " "B.CALS a.cal c.ct1 sub"
expect "calstool info --json " "B.CALS a.cal c.ct1 sub"
expect "calstool convert a.cal " "B.CALS a.cal c.ct1 d.tif e.TIFF f.png g.pbm sub"
expect "calstool convert --r" "--rotate="
expect "calstool convert --rotate =" "0 180 270 90"
expect "calstool convert --rotate = 1" "180"
expect "calstool info --orientation-rule = a" "absolute"
expect "calstool convert --dpi = " ""
expect "calstool convert --to = p" "pbm pdf png"
# The value as the next word, as the README writes it.
expect "calstool convert --to " "cal pbm pdf png tif"
expect "calstool convert --to p" "pbm pdf png"
expect "calstool check --orientation-rule r" "relative"
expect "calstool convert --to pdf --out-dir " "sub"
expect "calstool convert -j " ""
expect "calstool convert --to tif --one" "--one-per-folder"
expect "calstool convert --to pdf a.cal " "B.CALS a.cal c.ct1 d.tif e.TIFF f.png g.pbm sub"
expect "calstool check --json " "B.CALS a.cal c.ct1 sub"
expect "calstool check --shard = a" "auto"

# Every option that a help text lists (its lines that start, indented, with
# "-") is offered after that command.
for command in "" info convert check merge; do
  if [ -n "$command" ]; then help="$("$calstool" help "$command")"; else help="$("$calstool" --help)"; fi
  options="$(grep -oE -- '^ +(-[a-z], )?--?[a-z][a-z-]*=?' <<<"$help" | tr -d ',')"
  if [ -z "$options" ]; then
    echo "FAILED: no options found in the help of calstool ${command:-(no command)}"
    failures=$((failures + 1))
  fi
  read -r -a COMP_WORDS <<<"calstool $command -"
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _calstool
  for option in $options; do
    # "--rotate=DEG" in the help is "--rotate=" among the candidates.
    if ! printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$option"; then
      echo "FAILED: calstool ${command:-(no command)}: $option is not offered"
      failures=$((failures + 1))
    fi
  done
done

[ "$failures" -eq 0 ] && echo "completion: all cases passed"
exit $((failures > 0))
