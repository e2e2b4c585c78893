# Sourced by the tests that look at run paths.
#   is_elf FILE          true when FILE is an ELF file
#   run_path_fault FILE
# prints what makes FILE's RUNPATH or RPATH unsafe, and nothing when it has
# none or a sound one. The loader reads an empty element, or one that is
# neither absolute nor a $ORIGIN form, relative to the current folder; a
# run path present but empty counts as an empty element.
is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }

run_path_fault() {
  local entry paths element bad=""
  entry="$(readelf -d "$1" | grep -E '\((RUNPATH|RPATH)\)' || true)"
  [ -n "$entry" ] || return 0
  paths="$(sed -n 's/.*\[\(.*\)\]$/\1/p' <<<"$entry" | paste -sd:)"
  [[ ":$paths:" == *::* ]] && bad="an empty element"
  local elements=()
  IFS=: read -r -a elements <<<"$paths"
  for element in "${elements[@]}"; do
    case "$element" in
      /*|'$ORIGIN'|'$ORIGIN/'*|'') ;;
      *) bad="the element '$element'" ;;
    esac
  done
  [ -z "$bad" ] || echo "its run path '$paths' has $bad"
}
