#!/usr/bin/env bash
# The Python package as a user installs it from a checkout: a fresh virtual
# environment that sees Debian's packages (numpy, Pillow, pytest), pip
# install --no-build-isolation of python/ (scikit-build builds the extension
# and the modules it carries, and nothing else), then the package's tests
# run by that environment's interpreter from a folder outside the checkout,
# against the installed package, with BIN's calstool as their oracle. The
# environment and pip's build folders are removed however the test ends.
#   python_venv_test.sh ROOT BIN
set -euo pipefail
root="$(realpath "$1")"
bin="$(realpath "$2")"
# pip builds in the source folder: a build left by an earlier run would make
# this one no fresh build.
pip_builds=("$root/python/_skbuild" "$root/python/ruzivoz.egg-info")
rm -rf "${pip_builds[@]}"
work="$(mktemp -d)"
trap 'rm -rf "$work" "${pip_builds[@]}"' EXIT
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND" >&2' ERR

/usr/bin/python3 -m venv --system-site-packages "$work/venv"
start="$(date +%s)"
"$work/venv/bin/pip" install -q --no-build-isolation --no-cache-dir "$root/python"
echo "pip install: $(( $(date +%s) - start )) s"
mkdir "$work/elsewhere"
cd "$work/elsewhere"
installed="$(env -u PYTHONPATH "$work/venv/bin/python" -c 'import ruzivoz; print(ruzivoz.__file__)')"
case "$installed" in
  "$work/venv/"*) ;;
  *) echo "FAILED: ruzivoz was imported from $installed, not from the environment" >&2; exit 1 ;;
esac
env -u PYTHONPATH CALSTOOL_BIN="$bin" RUZIVOZ_SAMPLES="$root/samples" "$work/venv/bin/python" \
  -m pytest -q -p no:cacheprovider --rootdir="$root/python/tests" \
  --ignore="$root/python/tests/test_scaling.py" "$root/python/tests"
