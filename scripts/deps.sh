# Sourced by the scripts: ensure_packages PKG... installs what is missing when
# run as root, and otherwise names what is missing and fails.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    if ! DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >/dev/null 2>&1; then
      apt-get update >/dev/null
      DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
    fi
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# calstool's header-only libraries: CLI11 for the command line, nlohmann/json
# for its JSON. The Windows build takes the same headers.
HEADER_LIBRARY_PACKAGES=(libcli11-dev nlohmann-json3-dev)
# What building the driver and calstool needs, and no more: the demo's
# packages. libtiff, libpng and libjpeg are calstool's codecs, libqpdf its
# PDF reader and writer, expat reads the PDFs' XMP metadata and LittleCMS
# makes the colour profile of PDF/A files; libcurl carries the driver's URLs.
DEMO_PACKAGES=(build-essential cmake ninja-build pkg-config libcurl4-openssl-dev
               libtiff-dev libpng-dev libjpeg-dev libqpdf-dev libssl-dev libexpat1-dev liblcms2-dev
               "${HEADER_LIBRARY_PACKAGES[@]}")
# The Python package (python/): pybind11 binds it, scikit-build drives its
# CMake build under pip, pytest runs its tests, venv makes the fresh
# environment the install test uses, and GDAL's Python binding is the
# benchmark's peer.
PYTHON_PACKAGES=(python3-dev pybind11-dev python3-pybind11 python3-skbuild python3-setuptools
                 python3-pip python3-venv python3-pytest python3-numpy python3-pil python3-gdal)
# Packages every native build with its tests and benchmark needs.
# ImageMagick, GraphicsMagick and GDAL are the independent CALS readers and
# writers that calstool's tests and benchmark compare with, libtiff's tools
# read back the TIFFs it writes, GNU time measures its peak memory, script
# (bsdutils) gives a run the terminal its progress line is shown on; the URL
# tests run FTP and HTTPS servers. qpdf checks the PDFs calstool writes,
# poppler's and MuPDF's tools list, extract and render their images,
# img2pdf writes PDFs for it to read, PDFBox Preflight (on a headless Java
# runtime) judges its PDF/A files, numpy computes thumbnails
# independently, Pillow reads back the PNGs it writes, and Chromium
# (driven through its WebDriver from Selenium) shows the check's report
# page. patchelf gives the loader test's control a run path the build never
# would. GNU parallel runs a check's shards, and Slurm (with munge, its
# authentication) runs them as a job array on a one-node cluster that the
# test starts.
NATIVE_PACKAGES=("${DEMO_PACKAGES[@]}" libgtest-dev libbenchmark-dev python3-pyftpdlib openssl patchelf
                 imagemagick graphicsmagick gdal-bin libtiff-tools time bsdutils
                 qpdf poppler-utils mupdf-tools python3-img2pdf python3-numpy python3-pil chromium
                 chromium-driver python3-selenium default-jre-headless libpdfbox2-java
                 libactivation-java libjaxb-api-java parallel slurm-wlm munge
                 "${PYTHON_PACKAGES[@]}")
# The checking passes: clang's libFuzzer and sanitizer runtimes for the fuzz
# targets (libclang-rt-dev names the version that goes with clang), and
# valgrind for the end-to-end round trip.
CHECK_PACKAGES=(clang libclang-rt-dev valgrind)
# The URL tests' servers run on Linux in every pass, the Windows one too.
SERVER_PACKAGES=(python3-pyftpdlib openssl)
# Making the Debian package (scripts/package deb): CPack's DEB generator
# runs dpkg-shlibdeps and file, python3 writes the manual page, and
# python3-dev with pybind11 builds python3-ruzivoz.
PACKAGE_BUILD_PACKAGES=(dpkg-dev file python3 python3-dev pybind11-dev)
# Checking it (the package pass of scripts/run-tests): lintian, man to find
# the page, bash-completion to load the completion, the URL tests' servers
# to read from, qpdf to check a PDF the installed calstool writes.
PACKAGE_TEST_PACKAGES=(lintian man-db bash-completion "${SERVER_PACKAGES[@]}" qpdf)
# Cross-building calstool for Windows (scripts/windows-codecs adds what it
# needs to build the codecs).
WINDOWS_BUILD_PACKAGES=(cmake ninja-build mingw-w64 g++-mingw-w64-x86-64-posix
                        "${HEADER_LIBRARY_PACKAGES[@]}")
