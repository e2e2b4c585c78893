#!/usr/bin/env bash
# calstool --version: its own version, the driver's, and one line for each
# codec library, each as that library's pkg-config file gives it.
#   version_test.sh CALSTOOL PROJECT_VERSION
set -euo pipefail
text="$("$1" --version)"
failures=0
expect_line() {
  if ! grep -qxF -- "$1" <<<"$text"; then
    echo "FAILED: no line '$1' in:"; echo "$text"
    failures=$((failures + 1))
  fi
}
expect_line "calstool $2"
grep -qE '^CALS driver version [0-9]+$' <<<"$text" || { echo "FAILED: no driver version"; failures=$((failures + 1)); }
expect_line "libtiff $(pkg-config --modversion libtiff-4)"
expect_line "libpng $(pkg-config --modversion libpng)"
expect_line "libjpeg $(pkg-config --modversion libjpeg)"
expect_line "libqpdf $(pkg-config --modversion libqpdf)"
expect_line "libcrypto $(pkg-config --modversion libcrypto)"
exit $((failures > 0))
